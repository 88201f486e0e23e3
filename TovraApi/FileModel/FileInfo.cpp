/*
 * Supplies the name parts of an entry, where a kept or assigned value goes before the path, and
 * tells its file type from the mode bits.
 */
#include "TovraApi/FileModel/FileInfo.h"

#include <sys/stat.h>

namespace tovra {

// A listing holds one value per entry.
static_assert(sizeof(FileInfo) <= 176, "FileInfo grew: keep rare members boxed");

const std::string& FileInfo::name() {
    // names() creates the heap box on first use, so even reading through a non-const value writes
    // to the object. A kept name stays as it is when file is later assigned another path.
    auto& kept = names().name;
    if (!kept)
        kept = path().name();
    return *kept;
}

std::string FileInfo::name() const {
    if (m_names && m_names->name)
        return *m_names->name;
    return path().name();
}

const std::string& FileInfo::pathExtension() {
    auto& kept = names().pathExtension;
    if (!kept)
        kept = path().pathExtension();
    return *kept;
}

std::string FileInfo::pathExtension() const {
    if (m_names && m_names->pathExtension)
        return *m_names->pathExtension;
    return path().pathExtension();
}

const std::string& FileInfo::nameWithoutPathExtension() {
    auto& kept = names().nameWithoutPathExtension;
    if (!kept)
        kept = path().nameWithoutPathExtension();
    return *kept;
}

std::string FileInfo::nameWithoutPathExtension() const {
    if (m_names && m_names->nameWithoutPathExtension)
        return *m_names->nameWithoutPathExtension;
    return path().nameWithoutPathExtension();
}

bool FileInfo::hasFileType(std::uint16_t type) const {
    // The type bits are compared as a whole because kinds share bits: a link's 0120000 contains a
    // regular file's 0100000, so testing for a set bit would take links for files.
    return fields.contains(FileInfoFields::mode) && (mode & S_IFMT) == type;
}

bool FileInfo::isFile() const {
    return hasFileType(S_IFREG);
}

bool FileInfo::isFolder() const {
    return hasFileType(S_IFDIR);
}

bool FileInfo::isSymbolicLink() const {
    return hasFileType(S_IFLNK);
}

} // namespace tovra
