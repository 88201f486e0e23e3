/*
 * Turns a remembered path into a file again while its file system still lives.
 */
#include "TovraApi/FileModel/WeakFile.h"

#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

std::optional<File> WeakFile::toFile() const {
    // The lock keeps the file system alive through get().
    const auto fileSystem = m_fileSystem.lock();
    if (!fileSystem)
        return std::nullopt;
    return fileSystem->get(m_path);
}

} // namespace tovra
