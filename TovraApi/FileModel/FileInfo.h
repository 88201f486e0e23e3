#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileFlags.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/FileModel/FileProtocol.h"
#include "TovraApi/FileModel/Icon.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"
#include "TovraApi/Util/BoxedOptional.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovra {

// What a file system knows about one file, read by groups: `fields` tells which groups were filled, and
// every derived answer (isFolder, isHidden …) is false unless its group was. A plain copy; it does not
// follow later changes of the file.
//
// Scripts see a copy of it as an object with read-only members (FileInfoLua.cpp).
class FileInfo : public FileProtocol<FileInfo>, public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("FileInfo")

    // Holds file; every other field is zero, empty or absent.
    explicit FileInfo(File file) : file(std::move(file)) {}

    // Ordered for a compact layout: a listing holds one value per entry.
    File file;
    FileInfoFields fields;
    std::int32_t deviceId = 0;
    std::uint64_t inodeId = 0;
    std::uint16_t hardLinkCount = 0;
    // File-type and permission bits as in the POSIX status record.
    std::uint16_t mode = 0;
    std::uint32_t ownerId = 0;
    std::uint32_t groupId = 0;
    FileFlags flags;
    // 0 for folders on the local file system.
    std::int64_t size = 0;
    // Whole seconds since 1970-01-01 00:00 UTC.
    std::int64_t dateCreated = 0;
    std::int64_t dateModified = 0;
    std::int64_t dateAdded = 0;
    // Rarely filled for the entries of a listing: kept on the heap, a pointer wide when empty.
    BoxedOptional<Icon> icon;
    BoxedOptional<StorageDeviceInfo> deviceInfo;

    const Path& path() const { return file.path(); }
    const std::shared_ptr<FileSystem>& fileSystem() const { return file.fileSystem(); }

    // The path's name, extension and name without extension, unless one was assigned. Reading a
    // non-const value keeps what it read; reading a const value reads the path each time nothing was
    // kept, so shared values are never written by readers.
    const std::string& name();
    std::string name() const;
    const std::string& pathExtension();
    std::string pathExtension() const;
    const std::string& nameWithoutPathExtension();
    std::string nameWithoutPathExtension() const;
    // Presents the file under another name or extension from now on.
    void setName(std::string name) { names().name = std::move(name); }
    void setPathExtension(std::string extension) { names().pathExtension = std::move(extension); }
    void setNameWithoutPathExtension(std::string name) { names().nameWithoutPathExtension = std::move(name); }

    // Every group of fields was filled (the empty set always was).
    bool contains(FileInfoFields wanted) const { return fields.contains(wanted); }

    bool isFile() const;
    bool isFolder() const;
    bool isSymbolicLink() const;
    bool isHidden() const {
        return fields.contains(FileInfoFields::hiddenAttribute) && flags.contains(FileFlags::isHidden);
    }
    bool isPackage() const { return hasDarwinFlag(FileFlags::isPackage); }
    bool isApplication() const { return hasDarwinFlag(FileFlags::isApplication); }
    bool isExecutable() const { return hasDarwinFlag(FileFlags::isExecutable); }
    bool isAlias() const { return hasDarwinFlag(FileFlags::isAlias); }
    // A folder that is not a package: what "folders on top" keeps on top.
    bool isPlainFolder() const { return isFolder() && !isPackage(); }

    ostrel::LuaMembers luaMembers() const override;

private:
    bool hasDarwinFlag(FileFlags flag) const {
        return fields.contains(FileInfoFields::darwinAttributes) && flags.contains(flag);
    }
    bool hasFileType(std::uint16_t type) const;

    // Assigned or kept names; none until one is.
    struct Names {
        std::optional<std::string> name;
        std::optional<std::string> pathExtension;
        std::optional<std::string> nameWithoutPathExtension;
    };
    Names& names() { return m_names ? *m_names : m_names.emplace(); }

    BoxedOptional<Names> m_names;
};

} // namespace tovra
