#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "behavior.table.defaults.ordering" section: the order of a new pane.
class TableDefaultOrderingConfiguration final
    : public ConfigurationSliceBase<TableDefaultOrderingConfiguration> {
public:
    static ConfigurationPath staticBasePath() {
        return ConfigurationPath{"behavior", "table", "defaults", "ordering"};
    }
    static std::string staticDescription() { return "File table/list defaults"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const TableDefaultOrderingConfiguration>& instance();

    // "behavior.table.defaults.ordering.column": the id of the ordering column, "fileName".
    static const ConfigurationKey<std::string>& column();
    // "behavior.table.defaults.ordering.isAscending".
    static const ConfigurationKey<bool>& isAscending();
    // "behavior.table.defaults.ordering.showFoldersOnTop".
    static const ConfigurationKey<bool>& showFoldersOnTop();
};

} // namespace tovra
