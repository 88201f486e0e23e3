/*
 * Defines the two string keys of the section and the list that declares them, each key a
 * function-local static built on its first call and shared by later callers.
 */
#include "TovraApi/Theme/StyleConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

// C++ initialises the static once even when threads race for the first call, so callers get a
// reference to the same pointer.
const std::shared_ptr<const StyleConfiguration>& StyleConfiguration::instance() {
    static const auto slice = std::make_shared<const StyleConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& StyleConfiguration::theme() {
    static const auto key =
        stringKey({"behavior", "theme"}, std::string("Default"),
                  KeyDoc("Current theme name", T::string,
                         std::vector<std::string>{"Kon", "Dark", "Classic", "Sakura", "Commander"}));
    return key;
}

const ConfigurationKey<std::string>& StyleConfiguration::density() {
    static const auto key = stringKey(
        {"behavior", "style", "density"}, std::string("normal"),
        KeyDoc("Style density", T::string, std::vector<std::string>{"default", "compact"}, std::nullopt,
               KeyDoc::Deprecation("Tovra now always uses control density consistent with other Linux "
                                   "applications.")));
    return key;
}

std::vector<AnyConfigurationKey> StyleConfiguration::declaredKeys() {
    // erased() brings the typed keys to the common AnyConfigurationKey; a key added to the class
    // is declared only when listed here.
    return {theme().erased(), density().erased()};
}

} // namespace tovra
