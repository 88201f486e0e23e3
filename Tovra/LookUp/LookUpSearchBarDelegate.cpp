/*
 * Carries out the choice of a look-up suggestion: a path is opened in the active pane, a filter
 * asks for completion, and other items do nothing.
 */
#include "Tovra/LookUp/LookUpSearchBarDelegate.h"

#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/LookUp/StringLookUpFilter.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

SearchBarChosenResult LookUpSearchBarDelegate::choose(const std::shared_ptr<SearchBarItem>& item,
                                                      const SearchBarQuery&) {
    if (const auto* pathItem = dynamic_cast<const LookUpSearchBarPathItem*>(item.get())) {
        // The context holds the pane weakly, so it may be gone by now.
        const auto pane = m_context.activePane.lock();
        if (!pane)
            return SearchBarChosenResult::doNothing;
        const File file(localFileSystem(), pathItem->path(), {});
        const auto parent = file.parent();
        if (!parent)
            return SearchBarChosenResult::doNothing;
        // Loads the folder that holds the item, not the item itself, and passes its name along.
        pane->model()->load(*parent, pathItem->name());
        return SearchBarChosenResult::close;
    }
    if (dynamic_cast<const StringLookUpFilter*>(item.get()))
        return SearchBarChosenResult::complete;
    return SearchBarChosenResult::doNothing;
}

} // namespace tovra
