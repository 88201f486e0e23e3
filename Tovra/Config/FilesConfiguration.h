#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "behavior.files" section: how file windows behave.
class FilesConfiguration final : public ConfigurationSliceBase<FilesConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath{"behavior", "files"}; }
    static std::string staticDescription() { return "File window behavior"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const FilesConfiguration>& instance();

    // "behavior.files.defaultLocation": the folder new tabs and default pane states show; the home folder.
    static const ConfigurationKey<Path>& defaultLocation();
    // "behavior.files.dragDrop".
    static const ConfigurationKey<bool>& dragDrop();
    // "behavior.files.fileWatcher": lists follow file-system events.
    static const ConfigurationKey<bool>& fileWatcher();
    // "behavior.files.globalFilter.name": name patterns every list is filtered by.
    static const ConfigurationKey<std::vector<std::string>>& globalFilterName();
    // "behavior.files.globalFilter.alwaysShowFolders".
    static const ConfigurationKey<bool>& globalFilterAlwaysShowFolders();
};

} // namespace tovra
