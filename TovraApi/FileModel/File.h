#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/FileModel/FileMetadata.h"
#include "TovraApi/FileModel/FileOutputStreamFlags.h"
#include "TovraApi/FileModel/FileProtocol.h"
#include "TovraApi/FileModel/FileWatchMode.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class FileSystem;
class FileInfo;
class FileIterator;
class RecursiveFileIterator;
class FileInputStream;
class FileOutputStream;
class FileAttribute;
class WeakFile;

// One file: a file system (held strongly), a path on it, and what the file system attached when it
// made the file. The entry point of every per-file operation: each forwards to the file system with
// the path and the attached data. Include FileSystem.h to use the operations.
// Scripts see it as an object (members in FileLua.cpp).
class File : public FileProtocol<File>, public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("File")

    File(std::shared_ptr<FileSystem> fileSystem, Path path, FileData data);

    const std::shared_ptr<FileSystem>& fileSystem() const { return m_fileSystem; }
    const Path& path() const { return m_path; }
    const FileData& data() const { return m_data; }

    // The same file-system object and the same path; data does not count.
    bool operator==(const File& other) const {
        return m_fileSystem == other.m_fileSystem && m_path == other.m_path;
    }

    // Forwarded to the file system; see FileSystem for what each does and how it fails.
    bool exists() const;
    std::shared_ptr<FileIterator> getChildren() const;
    std::shared_ptr<RecursiveFileIterator> walk() const;
    // The walk for a count: entries' kinds and paths, files possibly without data (FileSystem::walkKinds).
    std::shared_ptr<RecursiveFileIterator> walkKinds() const;
    std::optional<std::string> readSymbolicLink() const;
    void makeFolder(std::uint16_t mode) const;
    void makeSymbolicLink(std::string_view target, std::uint16_t mode) const;
    void moveToTrash() const;
    void delete_() const; // "delete" is a keyword
    void rename(const Path& target) const;
    void renameWithoutReplacing(const Path& target) const;
    std::unique_ptr<FileInputStream> openInputStream() const;
    std::unique_ptr<FileOutputStream> openOutputStream(FileOutputStreamFlags flags, std::uint16_t mode) const;
    FileInfo readInfo(FileInfoFields fields) const;
    void writeAttributes(const std::vector<FileAttribute>& attributes) const;
    // The one operation that passes no data.
    std::shared_ptr<FileWatcher> watch(FileWatchMode mode, FileWatchHandler handler) const;

    // The containing folder, without data; none at the file system's root and at "/".
    std::optional<File> parent() const;
    // Path::resolve() on this file's path: absolute text and file URLs give that path, other text
    // counts from this file literally ("~" is a name). Without data. Text holding a zero byte throws
    // POSIX EINVAL.
    File resolve(std::string_view text) const;
    // Path::resolveTypedText(): for text a person typed, where "~" and "~/…" are the home folder.
    File resolveTypedText(std::string_view text) const;
    // This file is other or lies below it, on the same file-system object.
    bool hasPrefix(const File& other) const;
    // The file reached by following symbolic links and, on local file systems, alias files, as the
    // kernel (and realpath(3)) does: component by component, a link's text absolute when it begins
    // with "/" and otherwise counted from the link's folder, ".." taken from the folder reached so far.
    // A link to itself ends the following. The file system's root and the folders above it are not
    // read. Fails when reading a link or an alias fails, with POSIX ENOTDIR for ".." after a
    // non-folder, and with POSIX ELOOP after 40 links and aliases.
    File canonicalize() const;
    // canonicalize(), or this file when that fails.
    File tryCanonicalize() const;
    // Both on the same device of the same file system; false when either device cannot be read.
    bool isOnSameVolume(const File& other) const;

    // The whole content. Throws what the stream throws.
    std::vector<std::uint8_t> readData() const;
    // The whole content as UTF-8 text; bytes that are not UTF-8 throw POSIX EINVAL.
    std::string readText() const;
    // Writes all bytes through one output stream. A failed close outranks the failed write before it.
    void writeData(std::span<const std::uint8_t> data, FileOutputStreamFlags flags, std::uint16_t mode) const;
    void writeText(std::string_view text, FileOutputStreamFlags flags, std::uint16_t mode) const;

    WeakFile toWeak() const;

    ostrel::LuaMembers luaMembers() const override;
    FileUrl url() const { return m_path.url(); }

private:
    std::shared_ptr<FileSystem> m_fileSystem;
    Path m_path;
    FileData m_data;
};

// The most links and aliases canonicalize() follows, as the kernel's own bound.
inline constexpr int maxCanonicalizeSteps = 40;

} // namespace tovra

// The file-system object's identity, then the path; agrees with ==.
template <> struct std::hash<tovra::File> {
    std::size_t operator()(const tovra::File& file) const noexcept {
        const auto identity = std::hash<const void*>()(file.fileSystem().get());
        return identity ^ (std::hash<tovra::Path>()(file.path()) + 0x9e3779b97f4a7c15ULL + (identity << 6) +
                           (identity >> 2));
    }
};
