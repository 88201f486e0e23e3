/*
 * Opens a path with the system call and hands the descriptor to a QFile, which closes it from then
 * on.
 */
#include "Tovra/UI/LocalFileDevice.h"

#include <fcntl.h>
#include <unistd.h>

namespace tovra {

std::unique_ptr<QFile> openLocalFileDevice(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // The QFile owns fd only once this succeeds, so the failure branch closes it.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace tovra
