/*
 * Turns names such as "user.downloads" into folder paths through one ordered table of names and
 * resolver functions. The listing, the single lookup and the text expansion all walk that table,
 * so an entry added there reaches all three. A resolver answers none where there is no folder to
 * give, and the expansion then leaves the token as written.
 */
#include "Tovra/Config/PathPlaceholders.h"

#include <QStandardPaths>
#include <QString>
#include <functional>
#include <utility>

namespace tovra {

namespace {

using PlaceholderResolver = std::function<std::optional<std::string>()>;

// Qt answers an empty string when it can't determine the location, which becomes none here.
// Otherwise below, when given, is joined with one slash: a data folder /home/u/.local/share with
// "Trash/files" gives /home/u/.local/share/Trash/files.
std::optional<std::string> standardFolderPath(QStandardPaths::StandardLocation location,
                                              const char* below = nullptr) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty())
        return std::nullopt;
    return (below ? folder + QLatin1Char('/') + QLatin1String(below) : folder).toStdString();
}

// The lambda keeps the below pointer, not a copy of the text, so it must outlive the table; the
// string literals passed here do.
PlaceholderResolver placeholderLocation(QStandardPaths::StandardLocation location,
                                        const char* below = nullptr) {
    return [location, below] { return standardFolderPath(location, below); };
}

// For paths that don't depend on the user. The pointer is kept as it is, so pass a literal; the
// path is returned without looking at the disk.
PlaceholderResolver placeholderFixed(const char* path) {
    return [path] { return std::optional<std::string>(path); };
}

// Keeps a name known, and so listed by pathPlaceholderNames(), though it has no folder here.
PlaceholderResolver placeholderMissing() {
    return [] { return std::optional<std::string>(); };
}

// Built once; the resolvers run at each expansion, so a moved folder is found at its new place.
const std::vector<std::pair<std::string, PlaceholderResolver>>& pathPlaceholderTable() {
    static const std::vector<std::pair<std::string, PlaceholderResolver>> table{
        {"user.applications", placeholderLocation(QStandardPaths::GenericDataLocation, "applications")},
        {"user.demoApplications", placeholderMissing()},
        {"user.developerApplications", placeholderMissing()},
        {"user.adminApplications", placeholderMissing()},
        {"user.library", placeholderMissing()},
        {"user.developer", placeholderMissing()},
        {"user.documentation", placeholderMissing()},
        {"user.documents", placeholderLocation(QStandardPaths::DocumentsLocation)},
        {"user.desktop", placeholderLocation(QStandardPaths::DesktopLocation)},
        {"user.caches", placeholderLocation(QStandardPaths::GenericCacheLocation)},
        {"user.applicationSupport", placeholderLocation(QStandardPaths::GenericConfigLocation)},
        {"user.downloads", placeholderLocation(QStandardPaths::DownloadLocation)},
        {"user.movies", placeholderLocation(QStandardPaths::MoviesLocation)},
        {"user.music", placeholderLocation(QStandardPaths::MusicLocation)},
        {"user.pictures", placeholderLocation(QStandardPaths::PicturesLocation)},
        {"user.public", placeholderLocation(QStandardPaths::PublicShareLocation)},
        {"user.trash", placeholderLocation(QStandardPaths::GenericDataLocation, "Trash/files")},
        {"system.applications", placeholderFixed("/usr/share/applications")},
        {"system.demoApplications", placeholderMissing()},
        {"system.developerApplications", placeholderMissing()},
        {"system.adminApplications", placeholderMissing()},
        {"system.library", placeholderMissing()},
        {"system.developer", placeholderMissing()},
        {"system.documentation", placeholderMissing()},
        {"system.caches", placeholderFixed("/var/cache")},
        {"system.applicationSupport", placeholderMissing()},
        {"all.applications", placeholderFixed("/Applications")},
    };
    return table;
}

} // namespace

// Copies the names out of the table once; no resolver runs for this.
const std::vector<std::string>& pathPlaceholderNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& entry : pathPlaceholderTable())
            result.push_back(entry.first);
        return result;
    }();
    return names;
}

// The name is compared whole and without the "${" and "}" around it. A none can mean an unknown
// name or a known one without a folder; the caller can't tell which.
std::optional<std::string> resolvePathPlaceholder(std::string_view name) {
    for (const auto& [entryName, resolve] : pathPlaceholderTable())
        if (entryName == name)
            return resolve();
    return std::nullopt;
}

// Text without "${" returns at once, before any token is built or folder looked up.
std::string expandPathPlaceholders(std::string text) {
    if (text.find("${") == std::string::npos)
        return text;
    for (const auto& [name, resolve] : pathPlaceholderTable()) {
        // The closing brace is part of the token, so a name that is only the beginning of a longer
        // one can't match inside it.
        const std::string token = "${" + name + "}";
        const auto at = text.find(token);
        if (at == std::string::npos)
            continue;
        // The resolver runs only once its token is found. With downloads at /home/u/Downloads,
        // "${user.downloads}/a" becomes "/home/u/Downloads/a". Later table entries search the text
        // as already changed, so table order, not position in the text, sets the order of
        // replacement.
        if (const auto folder = resolve())
            text.replace(at, token.size(), *folder);
    }
    return text;
}

} // namespace tovra
