#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The terminal part of the "environment" section.
class TerminalApplicationConfiguration final
    : public ConfigurationSliceBase<TerminalApplicationConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("environment"); }
    static std::string staticDescription() { return "Default applications"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const TerminalApplicationConfiguration>& instance();

    // "environment.terminal": the terminal application (see ApplicationProvisionService::findApplication).
    static const ConfigurationKey<std::string>& terminal();
};

} // namespace tovra
