#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// "setup.actionBar": the buttons of the action bar.
class ActionBarConfiguration final : public ConfigurationSliceBase<ActionBarConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath(); }
    static std::string staticDescription() { return "Action bar configuration"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const ActionBarConfiguration>& instance();

    // The list as written.
    static const ConfigurationKey<nodra::ValuePtr>& actionBar();
};

} // namespace tovra
