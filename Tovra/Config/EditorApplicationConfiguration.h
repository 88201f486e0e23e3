#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The text-editor part of the "environment" section.
class EditorApplicationConfiguration final : public ConfigurationSliceBase<EditorApplicationConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("environment"); }
    static std::string staticDescription() { return {}; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const EditorApplicationConfiguration>& instance();

    // "environment.textEditor": the external text editor (see ApplicationProvisionService::findApplication).
    static const ConfigurationKey<std::string>& textEditor();
};

} // namespace tovra
