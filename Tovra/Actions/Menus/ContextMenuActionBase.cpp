/*
 * Supplies the steps that context menus have in common. A derived buildMenu gathers the providers'
 * items once, grouped by category, and places each group with the section helpers; showContextMenu
 * then calls that buildMenu and pops the result up over the active pane's list. Handlers hold only
 * a weak context and make it strong again when an item is chosen, so an item does nothing if that
 * fails.
 */
#include "Tovra/Actions/Menus/ContextMenuActionBase.h"

#include "Tovra/Actions/Menus/ShareAction.h"
#include "Tovra/Actions/Open/OpenWithAction.h"
#include "Tovra/Actions/Open/RevealActions.h"
#include "Tovra/Panes/PopUpPlace.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/ContextMenuItemProvider.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/Util/Threads.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPoint>
#include <QWidget>

namespace tovra {

ContextMenuActionBase::Environment ContextMenuActionBase::Environment::standard(
    std::function<std::vector<std::shared_ptr<ContextMenuItemProvider>>()> providers,
    std::shared_ptr<OpenWithAction> openWith) {
    return {[]() -> std::shared_ptr<ActionRepository> {
                // The global context is looked up on each call instead of being captured, so the
                // environment can be created before that context is set. Until then the result is
                // null and addActionItem adds nothing.
                return Internal::isGlobalContextSet() ? globalContext()->actionRepository() : nullptr;
            },
            std::move(providers),
            std::move(openWith),
            []() -> const QMimeData* {
                const auto* clipboard = QGuiApplication::clipboard();
                return clipboard ? clipboard->mimeData() : nullptr;
            },
            [] {
                // Made at the first call and then kept, so copies of the environment share one
                // services object.
                static const auto services = SharingServices::make();
                return services;
            },
            standardWorkspaceSource()};
}

ContextMenuActionBase::GroupedItems
ContextMenuActionBase::gatherContextMenuItems(const ActionContext& context, bool forFolder) const {
    GroupedItems grouped;
    if (!m_environment.providers)
        return grouped;
    // Only the window and the active pane are passed on, so providers do not receive the arguments
    // the menu action was called with.
    const ActionContext providerContext(context.window, context.activePane, nullptr);
    for (const auto& provider : m_environment.providers()) {
        if (!provider)
            continue;
        // Items are appended, never replaced: if one provider gives A1 and A2 for a category and
        // the next gives B1, the group becomes A1, A2, B1.
        for (auto& item :
             forFolder ? provider->itemsForFolder(providerContext) : provider->itemsForFiles(providerContext))
            grouped[item.category].push_back(std::move(item));
    }
    return grouped;
}

void ContextMenuActionBase::addContextMenuSection(QMenu& menu, ContextMenuItem::Category category,
                                                  const std::function<void()>& builtIns,
                                                  const GroupedItems& items,
                                                  const WeakActionContext& context) const {
    // This runs before the section has added anything, so it can judge only by what the menu
    // already holds.
    MenuAdditions::addSeparatorIfNeeded(menu);
    if (builtIns)
        builtIns();
    addContributedItems(menu, category, items, context);
}

void ContextMenuActionBase::addContributedItems(QMenu& menu, ContextMenuItem::Category category,
                                                const GroupedItems& items,
                                                const WeakActionContext& context) const {
    const auto found = items.find(category);
    if (found == items.end())
        return;
    for (const auto& item : found->second) {
        // Qt reads an ampersand in an action's text as a mnemonic mark, so contributed titles go
        // through escapedTitle first.
        MenuAdditions::addItem(menu,
                               SmartMenu::escapedTitle(QString::fromStdString(item.title)).toStdString(), {},
                               [context, handler = item.action] {
                                   // An item without a handler is still listed, but choosing it
                                   // has no effect.
                                   if (const auto strong = context.toActionContext(); strong && handler)
                                       handler(*strong);
                               });
    }
}

void ContextMenuActionBase::addActionItem(QMenu& menu, const std::string& title, const std::string& actionId,
                                          const WeakActionContext& context) const {
    const auto repository = m_environment.actions ? m_environment.actions() : nullptr;
    auto action = repository ? repository->action(actionId) : nullptr;
    if (!action)
        return;
    // The action object found now is captured, not its id, so the item runs this object even if
    // the repository changes while the menu is open.
    MenuAdditions::addItem(menu, SmartMenu::escapedTitle(QString::fromStdString(title)).toStdString(), {},
                           [context, action] {
                               const auto strong = context.toActionContext();
                               if (strong && strong->window)
                                   strong->window->run(action, *strong);
                           });
}

std::unique_ptr<QMenu> ContextMenuActionBase::makeShareMenu(const std::vector<std::string>& paths) const {
    return ShareAction::makeShareMenu(m_environment.sharing ? m_environment.sharing() : nullptr, paths);
}

void ContextMenuActionBase::showContextMenu(const ActionContext& context) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    QWidget* widget = view ? view->listView() : nullptr;
    if (!widget)
        return;
    auto menu = buildMenu(context);
    if (!menu)
        return;
    QPoint place;
    // The button state is read at this moment, so the pointer position counts only while the right
    // button is still down. A call from the keyboard falls through to the cursor row.
    if (QGuiApplication::mouseButtons() & Qt::RightButton) {
        place = QCursor::pos();
    } else if (const auto rect = view->currentItemRect()) {
        const QRectF row(rect->origin.x, rect->origin.y, rect->size.width, rect->size.height);
        // The menu is already filled here, so sizeHint takes all its items into account.
        place = popUpPlace(*widget, row, row.bottomLeft(), menu->sizeHint());
    } else {
        place = widget->mapToGlobal(QPoint(10, 10));
    }
    // popup returns at once, so a menu still owned by the unique_ptr would be destroyed at the end
    // of this function while on screen. Ownership is given up and the menu deletes itself on
    // closing.
    auto* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(place);
}

} // namespace tovra
