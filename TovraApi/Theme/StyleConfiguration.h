#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <string>
#include <vector>

namespace tovra {

// The keys of the main configuration that choose the theme.
class StyleConfiguration final : public ConfigurationSliceBase<StyleConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath(); }
    static std::string staticDescription() { return "Theme configuration"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    // The one value of the section, for provider lists.
    static const std::shared_ptr<const StyleConfiguration>& instance();

    // "behavior.theme": the name of the current theme.
    static const ConfigurationKey<std::string>& theme();
    // "behavior.style.density": deprecated; nothing reads it.
    static const ConfigurationKey<std::string>& density();
};

} // namespace tovra
