/*
 * Builds a main window's menu bar from a fixed skeleton of action ids, merges the configured
 * entries into it and keeps its items up to date. An action item carries its action in the
 * QAction's data; validation, setup and running read it back from there. MainWindowMenu builds its
 * bar on first use, in the order skeleton, merge, setup, watch. After that, opening a menu sets
 * its items up for the owning window and enables them for the front one. Choosing an item looks
 * the front window up again and runs the action there, or by itself when it is global and applies.
 */
#include "Tovra/Shell/ApplicationMenu.h"

#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/ApplicationMenuManager.h"
#include "TovraApi/UI/GlobalAction.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace tovra {

const std::vector<ApplicationMenu::MenuSpec>& ApplicationMenu::skeleton() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. Window and Help must stay last: setUpApplicationMenu inserts new top-level
    // entries before the last two.
    static const std::vector<MenuSpec> menus = {
        {"File",
         {"core.window.new",
          "core.tab.new",
          "core.new.file",
          "core.new.folder",
          "",
          "core.open",
          "core.open.as",
          "core.open.folder.tab",
          "core.edit",
          "core.edit.folder",
          "core.ext.terminal.open",
          "",
          "core.finder.showInfo",
          "core.finder.reveal",
          "",
          "core.rename",
          "core.duplicate",
          "core.symlink",
          "core.compress",
          "core.extract",
          "",
          "core.trash",
          "core.delete",
          "",
          "core.tab.close",
          "core.window.close"}},
        {"Edit",
         {"core.clipboard.copy", "core.clipboard.paste", "", "core.select.all", "core.select.none",
          "core.selection.invert", "core.select.group", "core.deselect.group", "", "core.copy", "core.move",
          "core.path", "core.path.folder", "", "core.preferences", "core.favorites.edit"}},
        {"View",
         {"core.display.hidden", "core.display.mode", "core.display.columns", "core.ordering",
          "core.ordering.inverse", "", "core.preview", "core.refresh", "", "core.terminal.toggle",
          "core.terminal.activate", "core.queue", "core.theme"}},
        {"Go",
         {"core.back", "core.forward", "core.go.up", "core.go", "", "core.navigate.original",
          "core.navigate.original.tab", "", "core.favorites", "core.recent", "core.volumes", "core.hierarchy",
          "", "core.lookup", "core.lookup.here", "", "core.disk.usage"}},
        {"Window",
         {"core.tab.next", "core.tab.previous", "", "core.pane.swap", "core.clone.left", "core.clone.right"}},
        {"Help",
         {"core.documentation", "core.changelog", "core.tutorial", "core.feedback", "core.patreon", "",
          "core.updates", "core.update.settings", "", "core.about"}},
    };
    return menus;
}

std::unique_ptr<QMenuBar> ApplicationMenu::makeSkeleton(const ActionRepository& repository,
                                                        FrontWindow frontWindow) {
    auto bar = std::make_unique<QMenuBar>();
    bar->setObjectName(QString::fromStdString(ApplicationMenuManager::MenuKind::main().name()));
    for (const auto& skeletonMenu : skeleton()) {
        // QMenuBar::addMenu does not take ownership, so the bar is made the menu's parent here.
        auto* menu = new QMenu(QString::fromStdString(skeletonMenu.title), bar.get());
        // A separator is only noted when its empty id is met and added once a known action
        // follows. If both tab actions of Window are unknown, the menu is still empty at the "",
        // so core.pane.swap comes first without a line. If the whole last group is unknown, the
        // noted separator is never added.
        bool separatorDue = false;
        for (const auto& id : skeletonMenu.actionIds) {
            if (id.empty()) {
                separatorDue = !menu->actions().isEmpty();
                continue;
            }
            const auto action = repository.action(id);
            if (!action)
                continue;
            if (separatorDue)
                menu->addSeparator();
            separatorDue = false;
            // QMenu shows the text after a tab in its shortcut column, so the hotkey is appended
            // after the title has been escaped.
            QString title = SmartMenu::escapedTitle(QString::fromStdString(action->menuName()));
            // Shown beside the title only: the key itself goes through the window's hotkeys.
            if (const auto hotkey = repository.getHotkey(*action))
                title += '\t' + QString::fromStdString(hotkey->description());
            auto* item = new QAction(title, menu);
            MenuActionMenuItem::set(*item, {nullptr, action});
            configureApplicationMenuItem(*item, frontWindow);
            menu->addAction(item);
        }
        bar->addMenu(menu);
    }
    return bar;
}

void ApplicationMenu::registerMainMenu(std::function<std::shared_ptr<ActionRepository>()> repository,
                                       FrontWindow frontWindow) {
    // The lambda keeps the getter, not a repository, so each bar is built from the repository that
    // is current at that moment; without one it gives no bar.
    ApplicationMenuManager::registerMenu(ApplicationMenuManager::MenuKind::main().name(),
                                         [repository, frontWindow]() -> std::unique_ptr<QMenuBar> {
                                             const auto actions = repository();
                                             if (!actions)
                                                 return nullptr;
                                             return makeSkeleton(*actions, frontWindow);
                                         });
}

// The window is taken from the active pane when it has one. The fallback, shared_from_this, needs
// the window to be owned by a shared_ptr already.
ActionContext ApplicationMenu::actionContext(WindowContext& window) {
    const auto panes = window.panes();
    auto activePane = panes ? panes->activePane() : nullptr;
    auto inactivePane = panes ? panes->inactivePane() : nullptr;
    auto owner = activePane ? activePane->windowContext() : nullptr;
    if (!owner)
        owner = window.shared_from_this();
    // The panes the window runs a chosen item with, so that items needing the other pane enable.
    return ActionContext(std::move(owner), std::move(activePane), std::move(inactivePane));
}

// A global action is enabled without asking whether it applies, since it needs no window. An item
// without an action also stays enabled.
bool ApplicationMenu::validateMenuItem(const QAction& item, const std::shared_ptr<WindowContext>& front) {
    const auto represented = MenuActionMenuItem::of(item);
    if (!represented || !represented->action)
        return true;
    if (dynamic_cast<const GlobalAction*>(represented->action.get()))
        return true;
    if (!front)
        return false;
    return represented->action->isApplicable(actionContext(*front));
}

void ApplicationMenu::runActionFromApplicationMenu(const QAction& item,
                                                   const std::shared_ptr<WindowContext>& front) {
    // This is a copy that shares ownership of the action, so the action outlives the item even if
    // running it replaces the menu bar.
    const auto represented = MenuActionMenuItem::of(item);
    if (!represented || !represented->action)
        return;
    const auto action = represented->action;
    // A global action that does not apply by itself is not dropped: it falls through to the front
    // window, if there is one.
    if (const auto* global = dynamic_cast<const GlobalAction*>(action.get());
        global && global->isApplicable()) {
        global->apply();
        return;
    }
    if (front)
        front->run(action);
}

void ApplicationMenu::configureApplicationMenuItem(QAction& item, FrontWindow frontWindow) {
    // The item is also the connection's context, so the captured pointer is never used after the
    // item is gone. frontWindow is called when the item is chosen, so the action runs in the
    // window in front then, not the one in front when the menu was built.
    QObject::connect(&item, &QAction::triggered, &item, [item = &item, frontWindow] {
        runActionFromApplicationMenu(*item, frontWindow ? frontWindow() : nullptr);
    });
}

void ApplicationMenu::setUpActionMenuItems(QAction& item, const ActionContext& context) {
    if (const auto represented = MenuActionMenuItem::of(item); represented && represented->action) {
        represented->action->setup(item, context);
        return;
    }
    if (QMenu* submenu = item.menu()) {
        for (QAction* child : submenu->actions())
            setUpActionMenuItems(*child, context);
    }
}

// Only leaf items are enabled or disabled. An item with a submenu keeps its own state, so the
// submenu can be opened even when nothing in it applies.
void ApplicationMenu::validateMenu(QMenu& menu, const std::shared_ptr<WindowContext>& front) {
    for (QAction* item : menu.actions()) {
        if (item->isSeparator())
            continue;
        if (QMenu* submenu = item->menu()) {
            validateMenu(*submenu, front);
            continue;
        }
        item->setEnabled(validateMenuItem(*item, front));
    }
}

void ApplicationMenu::setUpApplicationMenu(
    QMenuBar& menu, WindowContext& window, FrontWindow frontWindow,
    const std::vector<std::shared_ptr<const ApplicationMenuItem>>& items) {
    if (items.empty())
        return;
    const ActionContext context = actionContext(window);
    const auto configure = [frontWindow](QAction& item) { configureApplicationMenuItem(item, frontWindow); };
    for (const auto& entry : items) {
        if (!entry)
            continue;
        QAction* item = entry->menuItem(context, configure, &menu);
        if (!item)
            continue;
        if (QMenu* submenu = item->menu()) {
            QAction* existing = nullptr;
            // Groups are matched by the exact title text, and the first match wins. A match
            // without a menu cannot take the items, so the entry is then inserted as a top-level
            // item of its own.
            for (QAction* topLevel : menu.actions()) {
                if (topLevel->text() == item->text()) {
                    existing = topLevel;
                    break;
                }
            }
            if (existing) {
                if (QMenu* target = existing->menu()) {
                    // Noted before the move, because afterwards the moved items would count as
                    // well.
                    const bool hadItems = !target->actions().isEmpty();
                    int position = 0;
                    // actions() returns a copy of the list, so taking items out of the submenu
                    // does not disturb the loop. Items the submenu owns are given to the target,
                    // or they would be deleted along with the submenu.
                    for (QAction* moved : submenu->actions()) {
                        submenu->removeAction(moved);
                        if (moved->parent() == submenu)
                            moved->setParent(target);
                        const auto current = target->actions();
                        // Inserting at a growing position keeps the group's order: a and b moved
                        // into a menu of X and Y give a, X, Y and then a, b, X, Y. A null position
                        // appends, which is what happens in an empty menu.
                        target->insertAction(position < current.size() ? current[position] : nullptr, moved);
                        ++position;
                    }
                    if (hadItems) {
                        const auto current = target->actions();
                        // position now counts the moved items, so it is the index of the first old
                        // one: 2, or X, in that example. hadItems guarantees that this index
                        // exists.
                        target->insertSeparator(current[position]);
                    }
                    // Neither the item nor its emptied submenu is shown.
                    delete item;
                    // A submenu with some other parent is left for that parent to delete.
                    if (!submenu->parent() || submenu->parent() == &menu)
                        delete submenu;
                    continue;
                }
            }
        }
        const auto current = menu.actions();
        // With the six skeleton menus the index is 4, just before Window. The next entry finds
        // seven items and goes to 5, again before Window, so entries keep their configured order.
        // The lower bound of 0 covers a bar with fewer than two items, and an empty bar gets the
        // entry appended.
        const qsizetype index = std::max<qsizetype>(current.size() - 2, 0);
        menu.insertAction(index < current.size() ? current[index] : nullptr, item);
    }
}

void ApplicationMenu::updateApplicationMenu(QMenuBar& menu, WindowContext& window) {
    const ActionContext context = actionContext(window);
    for (QAction* item : menu.actions())
        setUpActionMenuItems(*item, context);
}

MainWindowMenu::MainWindowMenu(std::weak_ptr<WindowContext> window,
                               std::shared_ptr<ActionRepository> repository,
                               ApplicationMenu::FrontWindow frontWindow,
                               std::shared_ptr<ApplicationMenuItems> items)
    : m_window(std::move(window)), m_repository(std::move(repository)), m_frontWindow(std::move(frontWindow)),
      m_items(std::move(items)) {}

MainWindowMenu::~MainWindowMenu() {
    // A menu bar no window took over is still ours.
    if (m_menuBar && !m_menuBar->parent())
        delete m_menuBar.data();
}

QMenuBar* MainWindowMenu::menuBar() {
    // The QPointer turns null when the window deletes the bar, and the next call then builds a new
    // one.
    if (m_menuBar)
        return m_menuBar;
    auto bar = m_repository ? ApplicationMenu::makeSkeleton(*m_repository, m_frontWindow)
                            : std::make_unique<QMenuBar>();
    if (const auto window = m_window.lock()) {
        // The merge comes before the setup and the watching, so configured entries and the menus
        // they bring are covered by both.
        ApplicationMenu::setUpApplicationMenu(
            *bar, *window, m_frontWindow,
            m_items ? m_items->items() : std::vector<std::shared_ptr<const ApplicationMenuItem>>());
        ApplicationMenu::updateApplicationMenu(*bar, *window);
    }
    for (QAction* item : bar->actions()) {
        if (QMenu* menu = item->menu())
            watch(*menu);
    }
    // The bar has no owner until a window takes it as a child; up to then the destructor or
    // rebuild() deletes it.
    m_menuBar = bar.release();
    return m_menuBar;
}

void ApplicationMenu::leaveKeyboardNavigation(QMenuBar& bar) {
    if (!bar.hasFocus())
        return;
    for (const QAction* item : bar.actions())
        if (item->menu() && item->menu()->isVisible())
            return;
    // The bar's own Escape: it lets the highlighted title go and gives the keys back where they were.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&bar, &escape);
}

void MainWindowMenu::watch(QMenu& menu) {
    // Escape in a menu leaves the bar holding the keys with the menu's title highlighted, where none of the
    // window's hotkeys reaches: once the menu has gone (and no other of the bar opened), they go back.
    connect(&menu, &QMenu::aboutToHide, this, [this] {
        // aboutToHide is emitted while the menu is still visible, and leaveKeyboardNavigation does
        // nothing while a menu is visible. The zero timer runs the check once control is back in
        // the event loop, and is dropped if this object goes first.
        QTimer::singleShot(0, this, [this] {
            if (m_menuBar)
                ApplicationMenu::leaveKeyboardNavigation(*m_menuBar);
        });
    });
    // Setup runs first, for the window that owns the bar; validation follows for the front window,
    // so it has the last word on whether an item is enabled. Both walk into submenus, which is why
    // only the top-level menus are watched.
    connect(&menu, &QMenu::aboutToShow, this, [this, menu = &menu] {
        if (const auto window = m_window.lock()) {
            const ActionContext context = ApplicationMenu::actionContext(*window);
            for (QAction* item : menu->actions())
                ApplicationMenu::setUpActionMenuItems(*item, context);
        }
        ApplicationMenu::validateMenu(*menu, m_frontWindow ? m_frontWindow() : nullptr);
    });
}

void MainWindowMenu::windowBecameKey() {
    ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::main(), {}, {});
    refresh();
}

void MainWindowMenu::refresh() {
    const auto window = m_window.lock();
    if (!window || !m_menuBar)
        return;
    ApplicationMenu::updateApplicationMenu(*m_menuBar, *window);
}

// menuBar() returns an existing bar, so the pointer must be cleared to make it build a new one.
// The old bar is deleted here only if it has no parent; otherwise it is left to its parent.
QMenuBar* MainWindowMenu::rebuild() {
    QPointer<QMenuBar> old = m_menuBar;
    m_menuBar = nullptr;
    QMenuBar* bar = menuBar();
    if (old && !old->parent())
        delete old.data();
    return bar;
}

} // namespace tovra
