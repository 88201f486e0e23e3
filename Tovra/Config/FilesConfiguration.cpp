/*
 * Builds the keys of the "behavior.files" section, each held in a function-local static that is
 * made on first call and handed out by reference, so callers share one object for the whole run.
 * The names passed to the helpers are relative to the section's base path.
 */
#include "Tovra/Config/FilesConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const FilesConfiguration>& FilesConfiguration::instance() {
    static const auto slice = std::make_shared<const FilesConfiguration>();
    return slice;
}

// The home folder is asked for once, when the key is first built, and stays the default for the
// rest of the run.
const ConfigurationKey<Path>& FilesConfiguration::defaultLocation() {
    static const auto key =
        pathKey("defaultLocation", Path::userHome(), KeyDoc("Default folder for new tabs", T::string));
    return key;
}

const ConfigurationKey<bool>& FilesConfiguration::dragDrop() {
    static const auto key = boolKey("dragDrop", true, KeyDoc("Enable drag-drop for file items", T::bool_));
    return key;
}

const ConfigurationKey<bool>& FilesConfiguration::fileWatcher() {
    static const auto key = boolKey("fileWatcher", true,
                                    KeyDoc("Update file list on file system events automatically", T::bool_));
    return key;
}

// The two name parts nest under the base path, giving behavior, files, globalFilter, name. The
// default is an empty list.
const ConfigurationKey<std::vector<std::string>>& FilesConfiguration::globalFilterName() {
    static const auto key = stringArrayKey({"globalFilter", "name"}, std::vector<std::string>(),
                                           KeyDoc("Global item name filter", T::array));
    return key;
}

const ConfigurationKey<bool>& FilesConfiguration::globalFilterAlwaysShowFolders() {
    static const auto key = boolKey({"globalFilter", "alwaysShowFolders"}, true,
                                    KeyDoc("Show folders even if not matching the filter", T::bool_));
    return key;
}

// Written by hand: a new accessor joins the section's declared keys only when it is added here
// too.
std::vector<AnyConfigurationKey> FilesConfiguration::declaredKeys() {
    return {defaultLocation().erased(), dragDrop().erased(), fileWatcher().erased(),
            globalFilterName().erased(), globalFilterAlwaysShowFolders().erased()};
}

} // namespace tovra
