/*
 * Reads theme files from a folder, either afresh or through a cache that lives as long as the
 * program. The cache calls the plain load under its lock, and both return the themes by value.
 */
#include "Tovra/Config/ThemeFile.h"

#include "Tovra/Config/ConfigurationFileReader.h"

#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>

namespace tovra {

std::vector<ThemeFile> ThemeFile::load(const Path& folder) {
    std::vector<ThemeFile> themes;
    // The listing closes itself on each return; unique_ptr does not call closedir for a null
    // handle.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.fileSystemRepresentation().data()),
                                                      ::closedir);
    if (!listing)
        return themes;
    const std::string suffix = std::string(".") + extension;
    while (const dirent* entry = ::readdir(listing.get())) {
        // This view points into the entry, which the next readdir may overwrite, so it is used
        // only within this turn of the loop.
        const std::string_view name = entry->d_name;
        // "x.theme", not ".theme": a name that is all extension has none.
        if (name.size() <= suffix.size() || !name.ends_with(suffix))
            continue;
        const auto read = ConfigurationFileReader::read(folder.appendingComponent(name), true);
        if (read.status != ConfigurationFileStatus::parsed)
            continue;
        const auto themeName = read.root->value("name");
        if (!themeName || !themeName->asString())
            continue;
        themes.emplace_back(*themeName->asString(), read.root);
    }
    return themes;
}

std::vector<ThemeFile> ThemeFile::loadShipped(const Path& folder) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<ThemeFile>> loaded;
    std::lock_guard lock(mutex);
    auto& themes = loaded[folder.rawValue()];
    if (themes.empty())
        themes = load(folder);
    return themes;
}

} // namespace tovra
