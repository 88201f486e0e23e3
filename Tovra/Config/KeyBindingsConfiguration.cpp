/*
 * Declares a single top-level key whose documentation presents "keyBindings" as an object.
 */
#include "Tovra/Config/KeyBindingsConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const KeyBindingsConfiguration>& KeyBindingsConfiguration::instance() {
    static const auto slice = std::make_shared<const KeyBindingsConfiguration>();
    return slice;
}

// The bool type and its false default only fill the key's template; the documented type is
// T::object.
const ConfigurationKey<bool>& KeyBindingsConfiguration::keyBindings() {
    static const auto key = boolKey("keyBindings", false, KeyDoc("Key bindings", T::object));
    return key;
}

std::vector<AnyConfigurationKey> KeyBindingsConfiguration::declaredKeys() {
    return {keyBindings().erased()};
}

} // namespace tovra
