#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/UI/ContextMenuItem.h"

#include <vector>

namespace tovra {

class ActionContext;

// Adds items to the context menus; asked each time a menu is built. Nothing to offer is an empty list.
class ContextMenuItemProvider : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<ContextMenuItemProvider>(); }

    // Items for the context menu of the current folder.
    virtual std::vector<ContextMenuItem> itemsForFolder(const ActionContext& context) = 0;
    // Items for the context menu of the selected files.
    virtual std::vector<ContextMenuItem> itemsForFiles(const ActionContext& context) = 0;
};

} // namespace tovra
