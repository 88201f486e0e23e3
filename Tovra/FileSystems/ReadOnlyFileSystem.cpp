/*
 * Gives the operations that a read-only file system cannot do one common refusal. The overrides
 * all go through refuse(), which runs the file access assertion before it throws, so refused calls
 * are checked as well. A subclass that can do one of these operations overrides it and then no
 * longer passes through here.
 */
#include "Tovra/FileSystems/ReadOnlyFileSystem.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

namespace {

// Being [[noreturn]], it lets the overrides with a result end in this call without a return
// statement.
[[noreturn]] void refuse() {
    assertFileAccessAllowed();
    throw GenericErrors::unsupported();
}

} // namespace

std::optional<std::string> ReadOnlyFileSystem::readSymbolicLink(const Path&, const FileData&) {
    refuse();
}

void ReadOnlyFileSystem::makeFolder(const Path&, const FileData&, std::uint16_t) {
    refuse();
}

void ReadOnlyFileSystem::makeSymbolicLink(const Path&, const FileData&, std::string_view, std::uint16_t) {
    refuse();
}

void ReadOnlyFileSystem::moveToTrash(const Path&, const FileData&) {
    refuse();
}

void ReadOnlyFileSystem::delete_(const Path&, const FileData&) {
    refuse();
}

void ReadOnlyFileSystem::rename(const Path&, const FileData&, const Path&) {
    refuse();
}

std::unique_ptr<FileOutputStream> ReadOnlyFileSystem::openOutputStream(const Path&, const FileData&,
                                                                       FileOutputStreamFlags, std::uint16_t) {
    refuse();
}

void ReadOnlyFileSystem::writeAttributes(const Path&, const FileData&, const std::vector<FileAttribute>&) {
    refuse();
}

std::shared_ptr<FileWatcher> ReadOnlyFileSystem::watch(const Path&, FileWatchMode, FileWatchHandler) {
    refuse();
}

} // namespace tovra
