#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The top-level "keyBindings" object: hotkey text to an action identifier, null, or {id, arguments}.
// The action repository reads both layers' objects whole; the key only documents the section.
class KeyBindingsConfiguration final : public ConfigurationSliceBase<KeyBindingsConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath(); }
    static std::string staticDescription() { return "Key bindings"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const KeyBindingsConfiguration>& instance();

    // Its value is never read.
    static const ConfigurationKey<bool>& keyBindings();
};

} // namespace tovra
