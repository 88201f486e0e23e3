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

// The line of the first character that is neither blank nor in a "//" comment.
std::size_t firstValueLine(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && index + 1 < text.size() && text[index + 1] == '/') {
            while (index + 1 < text.size() && text[index + 1] != '\n')
                ++index;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return line;
        }
    }
    return 1;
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
    auto result = parse(bytes, isConfig);
    result.bytes = std::move(bytes);
    return result;
}

ConfigurationFileReader::Result ConfigurationFileReader::parse(std::string_view text, bool isConfig) {
    if (!platform::text::isValidUtf8(text))
        return failed(ConfigurationFileStatus::notUtf8);
    nodra::DocumentPtr document;
    try {
        document = nodra::parse(text, isConfig ? nodra::Options::config : nodra::Options::none);
    } catch (const nodra::NodraParsingError& error) {
        auto result = failed(ConfigurationFileStatus::syntaxError);
        result.problem = "line " + std::to_string(error.range().start.line) + ": " + error.message();
        return result;
    } catch (const std::exception& error) { // no memory for a huge file
        auto result = failed(ConfigurationFileStatus::syntaxError);
        result.problem = "line 1: " + std::string(error.what());
        return result;
    }
    auto root = document && document->root() ? document->root()->asObject() : nullptr;
    if (!root) {
        auto result = failed(ConfigurationFileStatus::rootNotObject);
        result.problem =
            "line " + std::to_string(firstValueLine(text)) + ": The configuration is not an object";
        return result;
    }
    return {ConfigurationFileStatus::parsed, std::move(root)};
}

} // namespace tovra
