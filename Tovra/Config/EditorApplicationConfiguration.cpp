/*
 * Declares the single key of this section and the shared slice that carries it, both created on
 * first use and kept in function-local statics.
 */
#include "Tovra/Config/EditorApplicationConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const EditorApplicationConfiguration>& EditorApplicationConfiguration::instance() {
    static const auto slice = std::make_shared<const EditorApplicationConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& EditorApplicationConfiguration::textEditor() {
    static const auto key =
        stringKey("textEditor", std::string("TextEdit"),
                  KeyDoc("Text editor application name", T::string,
                         std::vector<std::string>{"Sublime Text", "Visual Studio Code", "Atom"}));
    return key;
}

std::vector<AnyConfigurationKey> EditorApplicationConfiguration::declaredKeys() {
    // erased() removes the value type, which lets keys of different types share one vector.
    return {textEditor().erased()};
}

} // namespace tovra
