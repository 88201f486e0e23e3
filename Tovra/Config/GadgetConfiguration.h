#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The top-level "gadgets" list: configured external tools.
class GadgetConfiguration final : public ConfigurationSliceBase<GadgetConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath(); }
    static std::string staticDescription() { return "Gadgets"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const GadgetConfiguration>& instance();

    // The list as written.
    static const ConfigurationKey<nodra::ValuePtr>& gadgets();
};

} // namespace tovra
