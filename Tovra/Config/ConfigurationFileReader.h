#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/FileModel/Path.h"

#include <optional>
#include <string>

namespace tovra {

// How the last read of a configuration file went.
enum class ConfigurationFileStatus {
    parsed,
    missing,
    unreadable,
    notUtf8,
    syntaxError,
    rootNotObject,
};

// Reads a Nodra file whole, off the main thread or during start-up.
class ConfigurationFileReader {
public:
    struct Result {
        ConfigurationFileStatus status;
        // The parsed root object; an empty configuration unless the status is parsed.
        nodra::ObjectPtr root;
        // What is wrong with a syntax error or a root that is not an object: "line L: <message>".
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
