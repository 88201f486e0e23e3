/*
 * Builds the key that names the terminal application, with "Terminal" as its default. The key is
 * made once, at the first call of its accessor, and declaredKeys hands it out in type-erased form.
 */
#include "Tovra/Config/TerminalApplicationConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const TerminalApplicationConfiguration>& TerminalApplicationConfiguration::instance() {
    static const auto slice = std::make_shared<const TerminalApplicationConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& TerminalApplicationConfiguration::terminal() {
    static const auto key = stringKey(
        "terminal", std::string("Terminal"),
        KeyDoc("Terminal application name", T::string, std::vector<std::string>{"Terminal", "iTerm"}));
    return key;
}

std::vector<AnyConfigurationKey> TerminalApplicationConfiguration::declaredKeys() {
    return {terminal().erased()};
}

} // namespace tovra
