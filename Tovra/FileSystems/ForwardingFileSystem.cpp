/*
 * Hands each call to the underlying file system with path and data unchanged. Only get and
 * readInfo rework the result, wrapping it in a file of this view so that later calls on that file
 * pass through the view and its overrides. Nothing is caught here, so errors from underneath reach
 * the caller as they are.
 */
#include "Tovra/FileSystems/ForwardingFileSystem.h"

namespace tovra {

// The underlying data must travel in the new file, because later calls hand it back to the
// underlying file system. shared_from_this() needs a view already owned by a shared_ptr, so
// neither this nor root(), which calls it, can be used in a constructor.
File ForwardingFileSystem::get(const Path& path) {
    return File(shared_from_this(), path, underlying().get(path).data());
}

// The iterator is returned untouched, so its entries are not rewrapped as files of this view; a
// view that needs that has to override this method.
std::shared_ptr<FileIterator> ForwardingFileSystem::getChildren(const Path& path, const FileData& data) {
    return underlying().getChildren(path, data);
}

std::shared_ptr<RecursiveFileIterator> ForwardingFileSystem::walk(const Path& path, const FileData& data) {
    return underlying().walk(path, data);
}

bool ForwardingFileSystem::exists(const Path& path, const FileData& data) {
    return underlying().exists(path, data);
}

std::optional<std::string> ForwardingFileSystem::readSymbolicLink(const Path& path, const FileData& data) {
    return underlying().readSymbolicLink(path, data);
}

void ForwardingFileSystem::makeFolder(const Path& path, const FileData& data, std::uint16_t mode) {
    underlying().makeFolder(path, data, mode);
}

void ForwardingFileSystem::makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                                            std::uint16_t mode) {
    underlying().makeSymbolicLink(path, data, target, mode);
}

void ForwardingFileSystem::moveToTrash(const Path& path, const FileData& data) {
    underlying().moveToTrash(path, data);
}

void ForwardingFileSystem::delete_(const Path& path, const FileData& data) {
    underlying().delete_(path, data);
}

void ForwardingFileSystem::rename(const Path& path, const FileData& data, const Path& target) {
    underlying().rename(path, data, target);
}

std::unique_ptr<FileInputStream> ForwardingFileSystem::openInputStream(const Path& path,
                                                                       const FileData& data) {
    return underlying().openInputStream(path, data);
}

std::unique_ptr<FileOutputStream> ForwardingFileSystem::openOutputStream(const Path& path,
                                                                         const FileData& data,
                                                                         FileOutputStreamFlags flags,
                                                                         std::uint16_t mode) {
    return underlying().openOutputStream(path, data, flags, mode);
}

FileInfo ForwardingFileSystem::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    FileInfo info = underlying().readInfo(path, data, fields);
    // Uses the data that came back with the information, not the data passed in, so the view's
    // file carries the result of this read.
    info.file = File(shared_from_this(), path, info.file.data());
    return info;
}

void ForwardingFileSystem::writeAttributes(const Path& path, const FileData& data,
                                           const std::vector<FileAttribute>& attributes) {
    underlying().writeAttributes(path, data, attributes);
}

std::shared_ptr<FileWatcher> ForwardingFileSystem::watch(const Path& path, FileWatchMode mode,
                                                         FileWatchHandler handler) {
    return underlying().watch(path, mode, std::move(handler));
}

} // namespace tovra
