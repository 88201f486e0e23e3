/*
 * Builds the key for the touch bar item list, once, at the first call of its accessor.
 */
#include "Tovra/Config/TouchBarConfiguration.h"

#include "Tovra/Config/DeclaredValueKey.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const TouchBarConfiguration>& TouchBarConfiguration::instance() {
    static const auto slice = std::make_shared<const TouchBarConfiguration>();
    return slice;
}

const ConfigurationKey<nodra::ValuePtr>& TouchBarConfiguration::touchBar() {
    // The path is given in full, so its "setup" part has to agree with staticBasePath.
    static const auto key =
        declaredValueKey({"setup", "touchBar"}, nodra::Kind::Array, KeyDoc("Touch bar items", T::array));
    return key;
}

std::vector<AnyConfigurationKey> TouchBarConfiguration::declaredKeys() {
    return {touchBar().erased()};
}

} // namespace tovra
