#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

class Action;
class ContextMenuItemProvider;
class OpenWithHandlerContributor;

// "core.open.with", "core.context.menu" and "core.context.menu.folder"; the file menu's "Open With"
// submenu is built by the same open-with action.
std::vector<std::shared_ptr<Action>>
makeContextMenuActions(std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> contributors,
                       std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> providers);

} // namespace tovra
