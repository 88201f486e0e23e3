#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "behavior.table.defaults" section: the columns and hidden-file setting of a new pane.
class TableDefaultConfiguration final : public ConfigurationSliceBase<TableDefaultConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath{"behavior", "table", "defaults"}; }
    static std::string staticDescription() { return "File table/list defaults"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const TableDefaultConfiguration>& instance();

    // "behavior.table.defaults.columns": a column text, ">size:80,modified:135".
    static const ConfigurationKey<std::string>& columns();
    // "behavior.table.defaults.showHiddenFiles".
    static const ConfigurationKey<bool>& showHiddenFiles();
};

} // namespace tovra
