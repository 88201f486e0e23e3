#pragma once

#include "Tovra/Config/SharingServices.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ContextMenuItem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

namespace tovra {

class ActionRepository;
class ContextMenuItemProvider;
class OpenWithAction;
class WeakActionContext;
class Workspace;

// What the file and folder context menus share: sections of built-in items, each followed by the items the
// providers contribute for its category, every item bound weakly to the window and panes of the moment the
// menu was built.
class ContextMenuActionBase : public Action {
public:
    struct Environment {
        std::function<std::shared_ptr<ActionRepository>()> actions;
        std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> providers;
        std::shared_ptr<OpenWithAction> openWith;
        // The clipboard's content, or null.
        std::function<const QMimeData*()> clipboard;
        std::function<std::shared_ptr<SharingServices>()> sharing;
        // Reveals folders and shows their information; null when there is none.
        std::function<std::shared_ptr<Workspace>()> workspace;

        // The global context's actions, the given providers, the system clipboard, xdg-email and the
        // global context's workspace.
        static Environment
        standard(std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> providers,
                 std::shared_ptr<OpenWithAction> openWith);
    };

    using GroupedItems = std::map<ContextMenuItem::Category, std::vector<ContextMenuItem>>;

    explicit ContextMenuActionBase(Environment environment) : m_environment(std::move(environment)) {}

    void setup(QAction&, const ActionContext&) const override {}

    // The menu this action shows; null when there is nothing to show it for.
    virtual std::unique_ptr<QMenu> buildMenu(const ActionContext& context) const = 0;

protected:
    // Every provider's items in provider order, grouped by category.
    GroupedItems gatherContextMenuItems(const ActionContext& context, bool forFolder) const;
    // A separator if needed, the built-in items, then the category's contributed items.
    void addContextMenuSection(QMenu& menu, ContextMenuItem::Category category,
                               const std::function<void()>& builtIns, const GroupedItems& items,
                               const WeakActionContext& context) const;
    void addContributedItems(QMenu& menu, ContextMenuItem::Category category, const GroupedItems& items,
                             const WeakActionContext& context) const;
    // An item that runs the registered action through the window when chosen; none when no such action is
    // registered.
    void addActionItem(QMenu& menu, const std::string& title, const std::string& actionId,
                       const WeakActionContext& context) const;
    // The "Share" submenu for local paths; null when no service accepts them all.
    std::unique_ptr<QMenu> makeShareMenu(const std::vector<std::string>& paths) const;
    // Pops the menu up for the active pane's list: at the pointer after a mouse press, else under the
    // cursor row, else at the list's (10, 10).
    void showContextMenu(const ActionContext& context) const;

    const Environment& environment() const { return m_environment; }

private:
    Environment m_environment;
};

} // namespace tovra
