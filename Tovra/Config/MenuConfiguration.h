#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// "setup.menu": menus of actions added to the application menu.
class MenuConfiguration final : public ConfigurationSliceBase<MenuConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath(); }
    static std::string staticDescription() { return "Menu items"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const MenuConfiguration>& instance();

    // Menu title to a list of action identifiers, as written.
    static const ConfigurationKey<nodra::ValuePtr>& menu();
};

} // namespace tovra
