/*
 * Gives empty listings and walks, and throws ENOENT for streams and file information, whatever the
 * path. No answer depends on the arguments.
 */
#include "Tovra/FileSystems/EmptyFileSystem.h"

#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"

namespace tovra {

// The first call makes the instance; C++ guards that step against concurrent callers, and later
// calls return the same pointer.
const std::shared_ptr<EmptyFileSystem>& EmptyFileSystem::shared() {
    static const auto instance = std::make_shared<EmptyFileSystem>();
    return instance;
}

std::shared_ptr<FileIterator> EmptyFileSystem::getChildren(const Path&, const FileData&) {
    return SimpleFileIterator::empty();
}

std::shared_ptr<RecursiveFileIterator> EmptyFileSystem::walk(const Path&, const FileData&) {
    return EmptyRecursiveFileIterator();
}

std::unique_ptr<FileInputStream> EmptyFileSystem::openInputStream(const Path&, const FileData&) {
    throw POSIXErrors::of<ENOENT>();
}

std::unique_ptr<FileOutputStream> EmptyFileSystem::openOutputStream(const Path&, const FileData&,
                                                                    FileOutputStreamFlags, std::uint16_t) {
    // The flags are not looked at, so a request to create the file fails just like one to open it.
    throw POSIXErrors::of<ENOENT>();
}

FileInfo EmptyFileSystem::readInfo(const Path&, const FileData&, FileInfoFields) {
    throw POSIXErrors::of<ENOENT>();
}

} // namespace tovra
