/*
 * Reads a configuration file into memory and parses it, turning the failures it meets into a
 * status and a message. read() opens the file, checks its type and size on the descriptor,
 * collects the bytes and hands them to parse(). parse() checks the encoding, then the syntax, then
 * that the root is an object, and stops at the first check that fails. The line helpers run only
 * after a failure, to say where it is.
 */
#include "Tovra/Config/ConfigurationFileReader.h"

#include "Platform/Text/Text.h"
#include "Tovra/Config/RegularFile.h"
#include "TovraApi/Errors/TovraError.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace {

ConfigurationFileReader::Result failed(ConfigurationFileStatus status, std::string problem = {}) {
    return {status, nodra::emptyConfig(), std::move(problem)};
}

ConfigurationFileReader::Result unreadable(int error) {
    return failed(ConfigurationFileStatus::unreadable,
                  "The file can't be read: " + TovraError::posixRaw(error).description());
}

// The line of the first byte that is not UTF-8; a line break never ends a character.
std::size_t firstInvalidLine(std::string_view text) {
    std::size_t line = 1;
    while (true) {
        const auto end = text.find('\n');
        if (!platform::text::isValidUtf8(text.substr(0, end)) || end == std::string_view::npos)
            return line;
        text.remove_prefix(end + 1);
        ++line;
    }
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
    // Only blanks and comments: there is no value to point at.
    return 1;
}

} // namespace

ConfigurationFileReader::Result ConfigurationFileReader::read(const Path& path, bool isConfig) {
    // O_NONBLOCK: a FIFO put in place of the file must not hang the reader; only a regular file is read.
    const int fd = ::open(path.fileSystemRepresentation().data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either. A link that leads nowhere gives ENOENT and also counts as missing.
        if (errno == ENOENT || errno == ENOTDIR)
            return failed(ConfigurationFileStatus::missing);
        return unreadable(errno);
    }
    // The lambda lets each early return pass through the one close() below.
    auto result = [&]() -> Result {
        // Asking the descriptor, not the path, describes the very file that is read, even if the
        // path is replaced meanwhile.
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return unreadable(errno);
        if (!S_ISREG(info.st_mode))
            return failed(ConfigurationFileStatus::unreadable, "The file can't be read: it is " +
                                                                   RegularFile::kindOf(info.st_mode) +
                                                                   ", not a regular file");
        const auto tooLarge = [](std::uint64_t size) {
            return failed(ConfigurationFileStatus::unreadable,
                          "The file is larger than " + std::string(maxFileSizeText) + " (" +
                              std::to_string(size) + " bytes) and was not read");
        };
        // Exactly 4194304 bytes are still accepted; one more is refused before anything is read.
        if (std::uint64_t(info.st_size) > maxFileSize)
            return tooLarge(std::uint64_t(info.st_size));
        std::string bytes;
        char buffer[65536];
        while (true) {
            const auto count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return unreadable(errno);
            if (count == 0)
                break;
            bytes.append(buffer, std::size_t(count));
            // Grown while it was read.
            if (bytes.size() > maxFileSize)
                return tooLarge(bytes.size());
        }
        // The bytes are kept whatever parse() reports, so a file with a syntax error still has
        // them; the returns above leave them absent.
        auto parsed = parse(bytes, isConfig);
        parsed.bytes = std::move(bytes);
        return parsed;
    }();
    ::close(fd);
    return result;
}

ConfigurationFileReader::Result ConfigurationFileReader::parse(std::string_view text, bool isConfig) {
    // Checked first, so the parser only ever gets valid UTF-8.
    if (!platform::text::isValidUtf8(text))
        return failed(ConfigurationFileStatus::notUtf8,
                      "line " + std::to_string(firstInvalidLine(text)) + ": The text is not UTF-8");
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
    // A document without a root and a root of another type, such as an array, both end as null
    // here.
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
