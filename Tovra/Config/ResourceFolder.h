#pragma once

#include "TovraApi/FileModel/Path.h"

#include <optional>
#include <string_view>

namespace tovra {

// Where the shipped files are (default configuration, its starter copies, built-in themes): installed as
// <prefix>/share/tovra beside <prefix>/bin, in a build as <build>/share/tovra. TOVRA_RESOURCES names
// another folder (tests, running from elsewhere).
class ResourceFolder {
public:
    static constexpr const char* environmentVariable = "TOVRA_RESOURCES";

    // The override when it is set and not empty, else ../share/tovra from the executable's folder.
    static Path locate(const Path& executable, std::optional<std::string_view> override);
    // Throws TovraError naming the folder and the first missing file when the folder lacks conf.nodra,
    // conf.default.nodra, favorites.default.nodra or a readable theme in Themes.
    static void check(const Path& folder);
    // locate() for the running program and TOVRA_RESOURCES, check(), then NodraFile::setResourceFolder().
    // Throws like check(): the caller shows the error and stops before anything reads the configuration.
    static Path setUp();
};

} // namespace tovra
