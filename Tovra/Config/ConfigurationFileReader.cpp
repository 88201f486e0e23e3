#include "Tovra/Config/ConfigurationFileReader.h"

#include "Platform/Text/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

ConfigurationFileReader::Result failed(ConfigurationFileStatus status) {
    return {status, nodra::emptyConfig()};
}

} // namespace

ConfigurationFileReader::Result ConfigurationFileReader::read(const Path& path, bool isConfig) {
    // O_NONBLOCK: a FIFO put in place of the file must not hang the reader.
    const int fd = ::open(path.fileSystemRepresentation().data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? ConfigurationFileStatus::missing
                                                          : ConfigurationFileStatus::unreadable);
    std::string bytes;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        bytes.append(buffer, std::size_t(count));
    }
    ::close(fd);
    if (!ok)
        return failed(ConfigurationFileStatus::unreadable);
    return parse(bytes, isConfig);
}

ConfigurationFileReader::Result ConfigurationFileReader::parse(std::string_view text, bool isConfig) {
    if (!platform::text::isValidUtf8(text))
        return failed(ConfigurationFileStatus::notUtf8);
    nodra::DocumentPtr document;
    try {
        document = nodra::parse(text, isConfig ? nodra::Options::config : nodra::Options::none);
    } catch (const std::exception&) { // NodraParsingError, or no memory for a huge file
        return failed(ConfigurationFileStatus::syntaxError);
    }
    auto root = document && document->root() ? document->root()->asObject() : nullptr;
    if (!root)
        return failed(ConfigurationFileStatus::rootNotObject);
    return {ConfigurationFileStatus::parsed, std::move(root)};
}

} // namespace tovra
