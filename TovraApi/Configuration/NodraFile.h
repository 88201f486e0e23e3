#pragma once

#include "TovraApi/Configuration/ConfigurationKind.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/Path.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra {

// A Nodra file of the configuration folder or of the application's resources, and the fixed places of
// the configuration: $XDG_CONFIG_HOME/org.dovel.tovra/ (~/.config/… when the variable is unset or not
// absolute) with "conf.nodra", "Plugins" and "Themes". Nothing here creates, reads or writes them.
class NodraFile {
public:
    static constexpr std::string_view FILE_EXTENSION = "nodra";
    static constexpr std::string_view DOT_FILE_EXTENSION = ".nodra";

    // name + ".nodra" in the configuration folder.
    NodraFile(std::string_view name, bool isConfig);
    // The name is the path's last component, extension included.
    NodraFile(Path path, bool isConfig);

    const Path& path() const { return m_path; }
    const std::string& name() const { return m_name; }
    // Configuration files are parsed with nodra::Options::config.
    bool isConfig() const { return m_isConfig; }
    // name + ".nodra" (twice ".nodra" for a file whose name came from its path).
    std::string fileName() const { return m_name + std::string(DOT_FILE_EXTENSION); }
    // On the local file system; needs the framework's globals.
    File file() const;

    // Same path text.
    bool operator==(const NodraFile& other) const { return m_path == other.m_path; }

    // Computed once, on first use.
    static const Path& configurationDirectoryPath();
    static Path pluginsDirectoryPath();
    static Path themesDirectoryPath();
    // The configuration folder and its "Plugins" and "Themes" folders on the local file system, made at
    // each call. Like file(), they stop the process when read before the framework's globals are set.
    static File configurationDirectory();
    static File pluginsDirectory();
    static File themesDirectory();

    // "conf" in the configuration folder.
    static const NodraFile& configuration();
    // "conf.nodra" in the application's resource folder. Stops the process when the folder was never
    // given or holds no such file: the default configuration is part of the application.
    static const NodraFile& defaultConfiguration();

    // Where the application keeps its resources (default configuration, built-in themes). Set once, at
    // start-up, before defaultConfiguration() is first read.
    static void setResourceFolder(const Path& folder);
    static std::optional<Path> resourceFolder();

private:
    Path m_path;
    std::string m_name;
    bool m_isConfig;
};

} // namespace tovra

template <> struct std::hash<tovra::NodraFile> {
    std::size_t operator()(const tovra::NodraFile& file) const noexcept {
        return std::hash<tovra::Path>()(file.path());
    }
};
