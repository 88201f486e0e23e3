#include "Tovra/ListView/DisplayModeFactoryService.h"

#include "TovraApi/Util/Fatal.h"

namespace tovra {

std::unique_ptr<DisplayMode> TableDisplayModeFactory::make(PaneState&,
                                                           std::shared_ptr<DisplayModeListViewDataProvider>) {
    fatalError("The table display mode is not part of this build yet.");
}

std::unique_ptr<DisplayMode>
MultiColumnDisplayModeFactory::make(PaneState&, std::shared_ptr<DisplayModeListViewDataProvider>) {
    fatalError("The multi-column display mode is not part of this build yet.");
}

const std::shared_ptr<TableDisplayModeFactory>& DisplayModeFactoryService::tableFactory() {
    static const auto factory = std::make_shared<TableDisplayModeFactory>();
    return factory;
}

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
