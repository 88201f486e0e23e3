/*
 * Builds the Lua view of a file information value: plain fields, answers derived from them, and a
 * contains function that tells which groups were read. One table is built on the first call and
 * serves all values, so its functions take the object as self and capture nothing.
 */
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <string>

namespace tovra {

ostrel::LuaMembers FileInfo::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<FileInfo> builder;
        builder.addProperty("file", &FileInfo::file);
        builder.addProperty("fileSystem", [](const FileInfo& self) { return self.fileSystem(); });
        builder.addProperty("path", [](const FileInfo& self) { return self.path(); });
        // From the path on each reading: a name assigned on the host side is not what scripts see.
        builder.addProperty("name", [](const FileInfo& self) { return self.path().name(); });
        // Reads the path, as "name" does, so setPathExtension() does not change what scripts see
        // here or under the second name "extension".
        builder.addProperty("pathExtension",
                            [](const FileInfo& self) { return self.path().pathExtension(); });
        builder.addProperty("extension", [](const FileInfo& self) { return self.path().pathExtension(); });
        // Fields registered by member pointer come out as stored. One whose group was not read
        // usually shows its initial 0, which a script can tell from a real 0 only by asking
        // contains().
        builder.addProperty("deviceId", &FileInfo::deviceId);
        builder.addProperty("inodeId", &FileInfo::inodeId);
        builder.addProperty("hardLinkCount", &FileInfo::hardLinkCount);
        builder.addProperty("size", &FileInfo::size);
        builder.addProperty("mode", &FileInfo::mode);
        builder.addProperty("ownerId", &FileInfo::ownerId);
        builder.addProperty("groupId", &FileInfo::groupId);
        builder.addProperty("dateCreated", &FileInfo::dateCreated);
        builder.addProperty("dateModified", &FileInfo::dateModified);
        // The flag alone, whether or not the hidden attribute was read.
        builder.addProperty("isHidden",
                            [](const FileInfo& self) { return self.flags.contains(FileFlags::isHidden); });
        // These go through the member functions, so they are false unless the mode group was read,
        // even when mode itself holds type bits.
        builder.addProperty("isFile", &FileInfo::isFile);
        builder.addProperty("isFolder", &FileInfo::isFolder);
        builder.addProperty("isSymbolicLink", &FileInfo::isSymbolicLink);
        // The four below also need their group: with isAlias set in flags but darwinAttributes not
        // in fields, a script gets false.
        builder.addProperty("isPackage", &FileInfo::isPackage);
        builder.addProperty("isApplication", &FileInfo::isApplication);
        builder.addProperty("isExecutable", &FileInfo::isExecutable);
        builder.addProperty("isAlias", &FileInfo::isAlias);
        builder.addProperty("dateAdded", &FileInfo::dateAdded);
        // True only when all wanted groups were filled: after reading size and mode, asking for
        // size gives true and asking for size with owner gives false.
        builder.addFunction(
            "contains", false, ostrel::LuaArgMappings({ostrel::LuaArgMapping::from<FileInfoFields>()}),
            [](const FileInfo& self, FileInfoFields wanted) { return self.contains(wanted); });
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const FileInfo& self) { return "FileInfo(" + self.path().rawValue() + ")"; });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
