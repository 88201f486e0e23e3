/*
 * Builds the keys for the columns and the hidden-file setting of a new pane. Each key, like the
 * slice itself, is a function-local static: made at the first call, then shared by reference.
 */
#include "Tovra/Config/TableDefaultConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const TableDefaultConfiguration>& TableDefaultConfiguration::instance() {
    static const auto slice = std::make_shared<const TableDefaultConfiguration>();
    return slice;
}

const ConfigurationKey<std::string>& TableDefaultConfiguration::columns() {
    static const auto key = stringKey("columns", std::string(">size:80,modified:135"),
                                      KeyDoc("Default column configuration", T::string));
    return key;
}

const ConfigurationKey<bool>& TableDefaultConfiguration::showHiddenFiles() {
    static const auto key =
        boolKey("showHiddenFiles", false, KeyDoc("Show hidden files by default", T::bool_));
    return key;
}

// A new accessor has to be added here by hand, or its key is absent from the declared list.
std::vector<AnyConfigurationKey> TableDefaultConfiguration::declaredKeys() {
    return {columns().erased(), showHiddenFiles().erased()};
}

} // namespace tovra
