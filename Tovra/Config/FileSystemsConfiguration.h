#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "fileSystems" section, kept for individual file systems; it declares no key of its own.
class FileSystemsConfiguration final : public ConfigurationSliceBase<FileSystemsConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("fileSystems"); }
    static std::string staticDescription() { return "Configuration for individual file systems"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const FileSystemsConfiguration>& instance();
};

} // namespace tovra
