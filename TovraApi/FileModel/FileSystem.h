#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/ExtendedAttributeSupport.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileAttribute.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/FileModel/FileInputStream.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/FileModel/FileOutputStream.h"
#include "TovraApi/FileModel/FileOutputStreamFlags.h"
#include "TovraApi/FileModel/FileSystemFeature.h"
#include "TovraApi/FileModel/FileWatchMode.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Util/DisposableContainer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class FileSystemProvider;

// How every file system is seen: the local one, the virtual ones and those plug-ins contribute.
// Identity matters: two files are equal only on the same file-system object, so file systems are
// always held by std::shared_ptr.
//
// `path` is the item concerned; `data` what the File it was called on carries. A file system may use
// data to skip a look-up, and only when it belongs to that path; every operation works without it.
// Operations may block: they are made off the main thread (see allowFileAccessInMainThread).
//
// The operations up to exists() never fail (listing problems come through the iterators); the others
// throw TovraError: a failed system call as its POSIX error, an operation the file system does not
// offer as GenericErrors::unsupported().
//
// Every file system is also seen by scripts, through one shared member table (FileSystemLua.cpp).
class FileSystem : public std::enable_shared_from_this<FileSystem>, public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("FileSystem")

    virtual ~FileSystem() = default;

    // Turns this file system's files into storable data; none when they cannot be stored.
    virtual std::shared_ptr<FileSystemProvider> provider() = 0;
    // A short display name of the kind ("Local", "Flatten", "Empty").
    virtual std::string name() = 0;
    // What must be disposed together with the file system.
    virtual DisposableContainer& disposable() = 0;
    // For a file system opened from a file (an archive): that file. None otherwise.
    virtual std::optional<File> parent() = 0;
    // The file at the root: "/" or, for a view of one folder, that folder.
    virtual File root() = 0;
    // Paths name files of the local disk; a file system built on another answers as that one does.
    virtual bool isLocal() = 0;
    // The file system this one is a view of (a flattened tree, disk usage), or none.
    virtual std::shared_ptr<FileSystem> underlyingFileSystem() = 0;
    virtual std::shared_ptr<ExtendedAttributeSupport> xattrs() = 0;
    virtual bool supports(FileSystemFeature feature) = 0;
    // The file for a path, carrying this file system's own data for it, if any. Nothing is checked.
    virtual File get(const Path& path) = 0;
    // The entries of the folder at path; a listing error comes from the iterator.
    virtual std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) = 0;
    // The whole tree below path; errors are entries of the walk.
    virtual std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) = 0;
    // The same walk for a caller that needs only each entry's kind and path, such as a count: its files
    // need carry no data of their own, which spares a file system that reads each item's status to fill
    // it a call per file. By default the full walk.
    virtual std::shared_ptr<RecursiveFileIterator> walkKinds(const Path& path, const FileData& data) {
        return walk(path, data);
    }
    virtual bool exists(const Path& path, const FileData& data) = 0;

    // The link's text; none when the item is not a link or its text is empty. POSIX ENOENT when
    // nothing is there.
    virtual std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) = 0;
    virtual void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) = 0;
    virtual void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                                  std::uint16_t mode) = 0;
    virtual void moveToTrash(const Path& path, const FileData& data) = 0;
    virtual void delete_(const Path& path, const FileData& data) = 0; // "delete" is a keyword
    // Moves the item to target on this file system.
    virtual void rename(const Path& path, const FileData& data, const Path& target) = 0;
    // The same, but never replaces what is at target: POSIX EEXIST then. This default checks and then
    // renames; a file system that can do both in one step does so.
    virtual void renameWithoutReplacing(const Path& path, const FileData& data, const Path& target);
    virtual std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) = 0;
    // mode: permission bits of a created file.
    virtual std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                               FileOutputStreamFlags flags,
                                                               std::uint16_t mode) = 0;
    // At least the groups asked for; `fields` of the result tells which were filled.
    virtual FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) = 0;
    virtual void writeAttributes(const Path& path, const FileData& data,
                                 const std::vector<FileAttribute>& attributes) = 0;
    // Starts watching; throws when the watch cannot start. Takes no data.
    virtual std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                               FileWatchHandler handler) = 0;
    // Makes pending changes durable; forced: must not be postponed. A file system with nothing
    // pending does nothing; one built on another passes the call on.
    virtual void flush(bool forced) = 0;

    // Built on another file system.
    bool isVirtual() { return underlyingFileSystem() != nullptr; }

    // The table every file system shares.
    ostrel::LuaMembers luaMembers() const final;
};

} // namespace tovra
