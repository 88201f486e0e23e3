#include "TovraApi/FileModel/FileInfo.h"

#include <sys/stat.h>

namespace tovra {

const std::string& FileInfo::name() {
    if (!m_name)
        m_name = path().name();
    return *m_name;
}

std::string FileInfo::name() const {
    return m_name ? *m_name : path().name();
}

const std::string& FileInfo::pathExtension() {
    if (!m_pathExtension)
        m_pathExtension = path().pathExtension();
    return *m_pathExtension;
}

std::string FileInfo::pathExtension() const {
    return m_pathExtension ? *m_pathExtension : path().pathExtension();
}

const std::string& FileInfo::nameWithoutPathExtension() {
    if (!m_nameWithoutPathExtension)
        m_nameWithoutPathExtension = path().nameWithoutPathExtension();
    return *m_nameWithoutPathExtension;
}

std::string FileInfo::nameWithoutPathExtension() const {
    return m_nameWithoutPathExtension ? *m_nameWithoutPathExtension : path().nameWithoutPathExtension();
}

bool FileInfo::hasFileType(std::uint16_t type) const {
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
