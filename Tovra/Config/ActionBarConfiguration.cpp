/*
 * Supplies the single action bar key, built on first use and then shared by reference.
 */
#include "Tovra/Config/ActionBarConfiguration.h"

#include "Tovra/Config/DeclaredValueKey.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const ActionBarConfiguration>& ActionBarConfiguration::instance() {
    static const auto slice = std::make_shared<const ActionBarConfiguration>();
    return slice;
}

const ConfigurationKey<nodra::ValuePtr>& ActionBarConfiguration::actionBar() {
    // The path names both components because the slice's base path is empty. Only the outer array
    // is declared; its elements remain raw nodra values.
    static const auto key = declaredValueKey({"setup", "actionBar"}, nodra::Kind::Array,
                                             KeyDoc("Action bar configuration", T::array));
    return key;
}

std::vector<AnyConfigurationKey> ActionBarConfiguration::declaredKeys() {
    return {actionBar().erased()};
}

} // namespace tovra
