/*
 * Locates the user's configuration folder, the files and folders in it, and the default
 * configuration among the application's resources. The user's folder is worked out once and kept;
 * paths for plug-ins, themes and named files are built on it. The default configuration depends on
 * setResourceFolder(), which must be called before defaultConfiguration() is first used, directly
 * or through fileOf().
 */
#include "TovraApi/Configuration/NodraFile.h"

#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/Fatal.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace tovra {

namespace {

constexpr const char* applicationIdentifier = "org.dovel.tovra";

struct ResourceFolder {
    std::mutex mutex;
    std::optional<Path> folder;
};

ResourceFolder& resourceFolderState() {
    static auto* state = new ResourceFolder; // never destroyed: read while the process exits
    return *state;
}

Path userConfigFolder() {
    const char* variable = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value is used; an unset, empty or relative one falls back to ".config" in
    // the home folder. With "/data/cfg" the configuration folder becomes
    // /data/cfg/org.dovel.tovra.
    if (variable && variable[0] == '/') {
        if (auto path = Path::parse(variable))
            return *path;
    }
    return Path::userHome().appendingComponent(".config");
}

} // namespace

NodraFile::NodraFile(std::string_view name, bool isConfig)
    : m_path(configurationDirectoryPath().resolve(std::string(name) + std::string(DOT_FILE_EXTENSION))),
      m_name(name), m_isConfig(isConfig) {}

// The name is read from m_path because the parameter has already been moved from; this relies on
// m_path being declared before m_name in the class.
NodraFile::NodraFile(Path path, bool isConfig)
    : m_path(std::move(path)), m_name(m_path.name()), m_isConfig(isConfig) {}

File NodraFile::file() const {
    return localFileSystem()->get(m_path);
}

const Path& NodraFile::configurationDirectoryPath() {
    // Evaluated on the first call only, so changing XDG_CONFIG_HOME later in the process has no
    // effect.
    static const Path path = userConfigFolder().appendingComponent(applicationIdentifier);
    return path;
}

Path NodraFile::pluginsDirectoryPath() {
    return Path::get(configurationDirectoryPath().rawValue() + "/Plugins");
}

Path NodraFile::themesDirectoryPath() {
    return Path::get(configurationDirectoryPath().rawValue() + "/Themes");
}

File NodraFile::configurationDirectory() {
    return localFileSystem()->get(configurationDirectoryPath());
}

File NodraFile::pluginsDirectory() {
    return localFileSystem()->get(configurationDirectoryPath().resolve("Plugins"));
}

File NodraFile::themesDirectory() {
    return localFileSystem()->get(configurationDirectoryPath().resolve("Themes"));
}

const NodraFile& NodraFile::configuration() {
    static const NodraFile file("conf", true);
    return file;
}

const NodraFile& NodraFile::defaultConfiguration() {
    // The lambda runs once and its result is kept, so a resource folder set after the first
    // successful call no longer changes this file.
    static const NodraFile file = [] {
        const auto folder = resourceFolder();
        if (!folder)
            fatalError("the application's resource folder was never given");
        // Takes the name of the user's file, so the two differ only in their folder.
        const Path path = folder->resolve(configuration().name() + std::string(DOT_FILE_EXTENSION));
        struct stat status;
        // stat() follows symbolic links, so a link to a regular file is accepted; a directory or a
        // missing file ends in fatalError().
        if (::stat(path.fileSystemRepresentation().data(), &status) != 0 || !S_ISREG(status.st_mode))
            fatalError("the application's resources lack the default configuration " + path.rawValue());
        return NodraFile(path, true);
    }();
    return file;
}

void NodraFile::setResourceFolder(const Path& folder) {
    auto& state = resourceFolderState();
    std::lock_guard lock(state.mutex);
    state.folder = folder;
}

std::optional<Path> NodraFile::resourceFolder() {
    auto& state = resourceFolderState();
    std::lock_guard lock(state.mutex);
    // Returns a copy made under the lock, so the caller holds no reference into the shared state.
    return state.folder;
}

const NodraFile& fileOf(ConfigurationKind kind) {
    return kind == ConfigurationKind::configuration ? NodraFile::configuration()
                                                    : NodraFile::defaultConfiguration();
}

} // namespace tovra
