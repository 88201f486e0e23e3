/*
 * Declares the one "gadgets" key as a raw array value, built on first use and shared afterwards.
 */
#include "Tovra/Config/GadgetConfiguration.h"

#include "Tovra/Config/DeclaredValueKey.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const GadgetConfiguration>& GadgetConfiguration::instance() {
    static const auto slice = std::make_shared<const GadgetConfiguration>();
    return slice;
}

// The base path is empty, so the name stands at the top level; Kind::Array gives the kind declared
// for the value.
const ConfigurationKey<nodra::ValuePtr>& GadgetConfiguration::gadgets() {
    static const auto key =
        declaredValueKey("gadgets", nodra::Kind::Array, KeyDoc("Gadget configuration", T::array));
    return key;
}

std::vector<AnyConfigurationKey> GadgetConfiguration::declaredKeys() {
    return {gadgets().erased()};
}

} // namespace tovra
