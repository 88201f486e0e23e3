/*
 * Maps a saved id to a factory, which then builds the pane's display mode. The multi-column
 * factory carries the column count from the id into each mode it makes; the table factory has no
 * state, so one instance serves every caller.
 */
#include "Tovra/ListView/DisplayModeFactoryService.h"

#include "Tovra/ListView/MultiColumnDisplayMode.h"
#include "Tovra/ListView/TableDisplayMode.h"

namespace tovra {

std::unique_ptr<DisplayMode>
TableDisplayModeFactory::make(PaneState& pane, std::shared_ptr<DisplayModeListViewDataProvider> provider,
                              DisplayModeEnvironment environment) {
    return std::make_unique<TableDisplayMode>(pane, std::move(provider), std::move(environment));
}

std::unique_ptr<DisplayMode>
MultiColumnDisplayModeFactory::make(PaneState& pane,
                                    std::shared_ptr<DisplayModeListViewDataProvider> provider,
                                    DisplayModeEnvironment environment) {
    return std::make_unique<MultiColumnDisplayMode>(pane, std::move(provider), m_columnCount,
                                                    std::move(environment));
}

const std::shared_ptr<TableDisplayModeFactory>& DisplayModeFactoryService::tableFactory() {
    static const auto factory = std::make_shared<TableDisplayModeFactory>();
    return factory;
}

// The shortest accepted id, "1column", has 7 characters, and testing the length first keeps id[0]
// from being read on an empty id. "3columns" gives three columns, while "6column" and "1columns"
// end at the table.
std::shared_ptr<DisplayModeFactory> DisplayModeFactoryService::factory(std::string_view id) const {
    // One digit 1-5, then "column"; "columns" only from 2 on ("1columns" is not an alias).
    if (id.size() >= 7 && id[0] >= '1' && id[0] <= '5') {
        const std::string_view rest = id.substr(1);
        if (rest == "column" || (rest == "columns" && id[0] != '1'))
            return std::make_shared<MultiColumnDisplayModeFactory>(id[0] - '0');
    }
    return tableFactory();
}

} // namespace tovra
