#pragma once

#include "Tovra/Shell/ApplicationMenuItems.h"
#include "TovraApi/UI/ActionContext.h"

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ActionRepository;
class WindowContext;

// The application menu of main windows: a menu bar whose items run repository actions. Each main window
// has a menu bar of its own (ApplicationMenuManager's "MainMenu"); its items are enabled for the front-most
// main window when a menu opens, and run there. Main thread only.
class ApplicationMenu {
public:
    // The front-most main window, or null when none is open.
    using FrontWindow = std::function<std::shared_ptr<WindowContext>()>;

    // The menus of the skeleton with the ids of their items; an empty id is a separator.
    struct MenuSpec {
        std::string title;
        std::vector<std::string> actionIds;
    };
    // File, Edit, View, Go, Window and Help, in this order.
    static const std::vector<MenuSpec>& skeleton();

    // A menu bar with the skeleton's menus. Each item is the repository's action of that id (its menu name,
    // with the bound hotkey shown beside it), configured to run through frontWindow; ids the repository
    // does not know are left out, and so are separators that would be doubled or come first or last.
    static std::unique_ptr<QMenuBar> makeSkeleton(const ActionRepository& repository,
                                                  FrontWindow frontWindow);
    // Makes the skeleton the menu of ApplicationMenuManager's main kind.
    static void registerMainMenu(std::function<std::shared_ptr<ActionRepository>()> repository,
                                 FrontWindow frontWindow);

    // The context actions of a window's menus, as the window runs them: its window, its active and inactive
    // pane, no arguments.
    static ActionContext actionContext(WindowContext& window);

    // Enabled: always for a non-action item and for a global action; for a window-bound action only when a
    // main window is in front and the action applies there.
    static bool validateMenuItem(const QAction& item, const std::shared_ptr<WindowContext>& front);
    // Runs the item's action: a global action that applies by itself; any other through the front window
    // (nothing without one).
    static void runActionFromApplicationMenu(const QAction& item,
                                             const std::shared_ptr<WindowContext>& front);
    // Makes the item run its action through the front window when chosen.
    static void configureApplicationMenuItem(QAction& item, FrontWindow frontWindow);
    // Lets the item's action adjust the item for the context; walks a submenu's items instead.
    static void setUpActionMenuItems(QAction& item, const ActionContext& context);
    // Enables every item of the menu (and its submenus) as validateMenuItem says.
    static void validateMenu(QMenu& menu, const std::shared_ptr<WindowContext>& front);

    // Merges the configured entries into the menu bar: a group titled like an existing top-level menu adds
    // its items at the top of that menu (followed by a separator when the menu had items); any other entry
    // is inserted before the last two top-level items.
    static void setUpApplicationMenu(QMenuBar& menu, WindowContext& window, FrontWindow frontWindow,
                                     const std::vector<std::shared_ptr<const ApplicationMenuItem>>& items);
    // Every top-level item through setUpActionMenuItems with the window's context.
    static void updateApplicationMenu(QMenuBar& menu, WindowContext& window);
    // A bar left holding the keys with no menu open (Escape closed one) gives them back to the widget that
    // had them; a bar without the keys, or with a menu open, is left alone.
    static void leaveKeyboardNavigation(QMenuBar& bar);
};

// The menu bar a main window shows: the skeleton with the configured entries merged in, set up for the
// window. Opening one of its menus enables its items for the front-most main window.
class MainWindowMenu final : public QObject {
    Q_OBJECT
public:
    MainWindowMenu(std::weak_ptr<WindowContext> window, std::shared_ptr<ActionRepository> repository,
                   ApplicationMenu::FrontWindow frontWindow,
                   std::shared_ptr<ApplicationMenuItems> items = ApplicationMenuItems::installed());
    ~MainWindowMenu() override;

    // The window takes it over (QMainWindow::setMenuBar); built on first use.
    QMenuBar* menuBar();
    // The window became the active one: the application menu is the main one, set up for the window.
    void windowBecameKey();
    // Sets the items up again for the window's current context.
    void refresh();
    // Builds the menu bar afresh (the configuration changed); the window shows the new one.
    QMenuBar* rebuild();

private:
    void watch(QMenu& menu);

    std::weak_ptr<WindowContext> m_window;
    std::shared_ptr<ActionRepository> m_repository;
    ApplicationMenu::FrontWindow m_frontWindow;
    std::shared_ptr<ApplicationMenuItems> m_items;
    QPointer<QMenuBar> m_menuBar;
};

} // namespace tovra
