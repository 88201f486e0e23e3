#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/FileModel/Path.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// How the last read of a configuration file went.
enum class ConfigurationFileStatus {
    parsed,
    missing,
    // Not opened or not read: no permission, not a regular file (a FIFO or device is never read), too large.
    unreadable,
    notUtf8,
    syntaxError,
    rootNotObject,
};

// Reads a Nodra file whole, off the main thread or during start-up.
class ConfigurationFileReader {
public:
    // A larger file is not read.
    static constexpr std::size_t maxFileSize = 4 * 1024 * 1024;
    static constexpr std::string_view maxFileSizeText = "4 MiB";

    struct Result {
        ConfigurationFileStatus status;
        // The parsed root object; an empty configuration unless the status is parsed.
        nodra::ObjectPtr root;
        // What is wrong, for every status but parsed and missing: "line L: <message>" for a syntax error,
        // a root that is not an object and text that is not UTF-8, a sentence for an unreadable file.
        std::string problem = {};
        // The bytes read; none when the file could not be read.
        std::optional<std::string> bytes = {};
    };

    // Never throws: every failure is a status with an empty configuration.
    static Result read(const Path& path, bool isConfig);
    // The same for text already read.
    static Result parse(std::string_view text, bool isConfig);
};

} // namespace tovra
