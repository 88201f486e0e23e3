#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// "setup.touchBar": touch-bar buttons. Linux has no touch bar; the key is kept so that files that set it
// stay valid and documented. Nothing reads its items.
class TouchBarConfiguration final : public ConfigurationSliceBase<TouchBarConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath("setup"); }
    static std::string staticDescription() { return "Touch bar items"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const TouchBarConfiguration>& instance();

    // The list as written.
    static const ConfigurationKey<nodra::ValuePtr>& touchBar();
};

} // namespace tovra
