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
};

} // namespace tovra
