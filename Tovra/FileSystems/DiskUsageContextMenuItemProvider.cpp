/*
 * Looks the action up anew for each folder request, so a null repository or an unregistered action
 * gives an empty list.
 */
#include "Tovra/FileSystems/DiskUsageContextMenuItemProvider.h"

#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"

namespace tovra {

std::vector<ContextMenuItem> DiskUsageContextMenuItemProvider::itemsForFolder(const ActionContext&) {
    const auto action = m_actions ? m_actions->action(std::string("core.disk.usage")) : nullptr;
    if (!action)
        return {};
    return {ContextMenuItem(action, ContextMenuItem::Category::util)};
}

} // namespace tovra
