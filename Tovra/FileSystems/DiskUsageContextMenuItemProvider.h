#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"

#include <memory>

namespace tovra {

class ActionRepository;

// Offers "Analyze Disk Usage" ("core.disk.usage") in the context menu of a folder, in the util section;
// nothing for files, and nothing while the action is not registered.
class DiskUsageContextMenuItemProvider final : public ContextMenuItemProvider, public CoreComponent {
public:
    explicit DiskUsageContextMenuItemProvider(std::shared_ptr<const ActionRepository> actions)
        : m_actions(std::move(actions)) {}

    std::vector<ContextMenuItem> itemsForFolder(const ActionContext& context) override;
    std::vector<ContextMenuItem> itemsForFiles(const ActionContext&) override { return {}; }

private:
    std::shared_ptr<const ActionRepository> m_actions;
};

} // namespace tovra
