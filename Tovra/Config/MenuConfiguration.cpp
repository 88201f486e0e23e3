/*
 * Declares the application menu's one key as a raw object value, built on first use and shared
 * afterwards.
 */
#include "Tovra/Config/MenuConfiguration.h"

#include "Tovra/Config/DeclaredValueKey.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const MenuConfiguration>& MenuConfiguration::instance() {
    static const auto slice = std::make_shared<const MenuConfiguration>();
    return slice;
}

// With an empty base path, the key spells out its whole path, "setup" then "menu".
const ConfigurationKey<nodra::ValuePtr>& MenuConfiguration::menu() {
    static const auto key =
        declaredValueKey({"setup", "menu"}, nodra::Kind::Object, KeyDoc("Application menu items", T::object));
    return key;
}

std::vector<AnyConfigurationKey> MenuConfiguration::declaredKeys() {
    return {menu().erased()};
}

} // namespace tovra
