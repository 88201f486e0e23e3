/*
 * Builds the keys that order a new pane: by file name, ascending, folders first unless configured
 * otherwise. Each key is a static inside its accessor, so it is built on first use and the
 * returned reference stays valid until the program's statics are destroyed.
 */
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const TableDefaultOrderingConfiguration>&
TableDefaultOrderingConfiguration::instance() {
    static const auto slice = std::make_shared<const TableDefaultOrderingConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& TableDefaultOrderingConfiguration::column() {
    // The list of two ids goes into the key's documentation; the default has to stay one of them.
    static const auto key =
        stringKey("column", std::string("fileName"),
                  KeyDoc("Default ordering column", T::string, std::vector<std::string>{"fileName", "size"}));
    return key;
}

const ConfigurationKey<bool>& TableDefaultOrderingConfiguration::isAscending() {
    static const auto key = boolKey("isAscending", true, KeyDoc("Default ordering direction", T::bool_));
    return key;
}

const ConfigurationKey<bool>& TableDefaultOrderingConfiguration::showFoldersOnTop() {
    static const auto key =
        boolKey("showFoldersOnTop", true, KeyDoc("Show folders above files by default", T::bool_));
    return key;
}

std::vector<AnyConfigurationKey> TableDefaultOrderingConfiguration::declaredKeys() {
    return {column().erased(), isAscending().erased(), showFoldersOnTop().erased()};
}

} // namespace tovra
