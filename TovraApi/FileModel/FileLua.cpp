/*
 * Builds the Lua members of a file: properties about its path, functions that work on the path,
 * and operations on the file itself. The table is built on the first call and shared by all files.
 * Script arguments are turned into C++ values by the builder, helped by a mapping where one is
 * given, while append and __eq are raw and take theirs from the virtual machine. Modes pass
 * through modeArgument before an operation starts.
 */
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/PathLua.h"

#include <cerrno>
#include <limits>

namespace tovra {

namespace {

using ostrel::LuaArgMapping;
using ostrel::LuaArgMappings;
using ostrel::LuaVirtualMachine;

// Scripts pass any integer as a mode; one that is no mode fails the call rather than being cut to 16
// bits (which could give other permission bits than the script meant).
std::uint16_t modeArgument(std::int64_t mode) {
    // The limits themselves are allowed: 0 and 65535 pass, -1 and 65536 throw. Without the check
    // 65956, which is 65536 + 420, would be cut to 420, the permission bits 0644.
    if (mode < 0 || mode > std::numeric_limits<std::uint16_t>::max())
        throw TovraError::posix(EINVAL);
    return static_cast<std::uint16_t>(mode);
}

} // namespace

ostrel::LuaMembers File::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        using ostrel::fallible;
        ostrel::LuaMembersBuilder<File> builder;
        builder.addProperty("fileSystem", &File::fileSystem);
        builder.addProperty("path", &File::path);
        builder.addProperty("isLocal", [](const File& self) { return self.isLocal(); });
        builder.addProperty("isRoot", [](const File& self) { return self.isRoot(); });
        builder.addProperty("name", [](const File& self) { return self.name(); });
        builder.addProperty("pathExtension", [](const File& self) { return self.pathExtension(); });
        // A second name for pathExtension; both call the same method and must stay in step.
        builder.addProperty("extension", [](const File& self) { return self.pathExtension(); });
        builder.addProperty("nameWithoutExtension",
                            [](const File& self) { return self.nameWithoutPathExtension(); });
        builder.addProperty("parent", &File::parent);
        // Registered with true, like the iterator's next and toArray, so the call runs off the
        // main thread. Functions registered with false, such as hasPrefix and resolve, are not
        // moved there.
        builder.addFunction("exists", true, std::nullopt, [](const File& self) { return self.exists(); });
        builder.addFunction("hasPrefix", false, std::nullopt,
                            [](const File& self, File other) { return self.hasPrefix(other); });
        builder.addFunction("getChildren", true, std::nullopt,
                            [](const File& self) { return self.getChildren(); });
        builder.addFunction("readSymbolicLink", true, std::nullopt, fallible,
                            [](const File& self) { return self.readSymbolicLink(); });
        // The mapping stands for the text argument alone; self is not counted in the list.
        builder.addFunction("resolve", false, LuaArgMappings({Internal::pathTextMapping()}),
                            [](const File& self, std::string text) { return self.resolve(text); });
        // Gives the same result as resolve for the same text, but handles its argument by hand.
        builder.addRawFunction("append", false, [](const File& self, LuaVirtualMachine& vm) {
            vm.checkArgumentCount(true, 1);
            // Index 2, because the file itself is at index 1 of the Lua stack.
            const auto text = Internal::pathTextAt(vm, 2);
            if (!text)
                vm.unexpectedType(2, ostrel::LuaType::String);
            vm.push(self.resolve(*text));
            // The number of results left on the stack for Lua, here the one file just pushed.
            return 1;
        });
        // The mode is converted while the arguments are evaluated, so a value out of range throws
        // EINVAL before makeFolder() is entered and no folder is made.
        builder.addFunction("makeFolder", true, std::nullopt, fallible,
                            [](const File& self, std::int64_t mode) { self.makeFolder(modeArgument(mode)); });
        // Only the target has a mapping; the mode after it is taken as a plain integer and checked
        // by modeArgument.
        builder.addFunction("makeSymbolicLink", true, LuaArgMappings({Internal::pathTextMapping()}), fallible,
                            [](const File& self, std::string target, std::int64_t mode) {
                                self.makeSymbolicLink(target, modeArgument(mode));
                            });
        // The method has a trailing underscore because delete is a C++ keyword; scripts use the
        // plain name.
        builder.addFunction("delete", true, std::nullopt, fallible, [](const File& self) { self.delete_(); });
        builder.addFunction("rename", true, std::nullopt, fallible,
                            [](const File& self, Path target) { self.rename(target); });
        builder.addFunction("canonicalize", true, std::nullopt, fallible,
                            [](const File& self) { return self.canonicalize(); });
        builder.addFunction("isOnSameVolume", true, std::nullopt,
                            [](const File& self, File other) { return self.isOnSameVolume(other); });
        // The mapping lets the argument be read as a set of groups, which says what to load; the
        // result's own fields tell what was filled.
        builder.addFunction("readInfo", true, LuaArgMappings({LuaArgMapping::from<FileInfoFields>()}),
                            fallible,
                            [](const File& self, FileInfoFields fields) { return self.readInfo(fields); });
        // Mappings go by position: the empty ones hold the places of text and mode, so that the
        // flags mapping falls on the second argument. Moving a parameter means moving its entry
        // too.
        builder.addFunction(
            "writeText", true,
            LuaArgMappings({std::nullopt, LuaArgMapping::from<FileOutputStreamFlags>(), std::nullopt}),
            fallible, [](const File& self, std::string text, FileOutputStreamFlags flags, std::int64_t mode) {
                // A bad mode throws here, before writeText() can open or change the file.
                self.writeText(text, flags, modeArgument(mode));
            });
        builder.addFunction("readText", true, std::nullopt, fallible,
                            [](const File& self) { return self.readText(); });
        // The file parameter is unnamed because the helper finds both operands through the virtual
        // machine.
        builder.addRawFunction("__eq", false, [](const File&, LuaVirtualMachine& vm) {
            return Internal::pushUserValueEquality<File>(vm);
        });
        // Gives the bare path, without a type name around it, so files with equal paths on
        // different file systems print the same.
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const File& self) { return self.path().rawValue(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
