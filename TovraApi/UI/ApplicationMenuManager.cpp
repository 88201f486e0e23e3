#include "TovraApi/UI/ApplicationMenuManager.h"

#include "Platform/Log/Log.h"
#include "TovraApi/Util/Fatal.h"

#include <QApplication>
#include <map>

namespace tovra {

namespace {

struct MenuState {
    std::map<std::string, ApplicationMenuManager::MenuFactory> factories;
    std::optional<ApplicationMenuManager::MenuKind> lastKind;
    std::unique_ptr<QMenuBar> menu;
    // The factory of the current kind, when its menu is made on first use.
    ApplicationMenuManager::MenuFactory pending;
};

MenuState& state() {
    static MenuState menuState;
    return menuState;
}

} // namespace

const ApplicationMenuManager::MenuKind& ApplicationMenuManager::MenuKind::main() {
    static const MenuKind kind("MainMenu");
    return kind;
}

const ApplicationMenuManager::MenuKind& ApplicationMenuManager::MenuKind::preferences() {
    static const MenuKind kind("PreferencesMenu");
    return kind;
}

const ApplicationMenuManager::MenuKind& ApplicationMenuManager::MenuKind::generic() {
    static const MenuKind kind("GenericMenu");
    return kind;
}

void ApplicationMenuManager::registerMenu(const std::string& name, MenuFactory factory) {
    state().factories.insert_or_assign(name, std::move(factory));
}

void ApplicationMenuManager::showMenu(const MenuKind& kind, const MenuStep& setup, const MenuStep& update) {
    if (!QApplication::instance())
        fatalError("The application menu was asked for before the application exists");
    MenuState& menus = state();
    if (menus.lastKind && menus.lastKind->name() == kind.name() && (menus.menu || menus.pending)) {
        if (update) {
            if (QMenuBar* menu = applicationMenu())
                update(*menu);
        }
        return;
    }
    menus.lastKind = kind;
    menus.menu.reset();
    menus.pending = nullptr;
    const auto factory = menus.factories.find(kind.name());
    if (factory == menus.factories.end() || !factory->second) {
        // Sheets and dialogs have no menu unless the application gives them one: only a missing main or
        // editor menu is a fault.
        if (kind != MenuKind::generic())
            platform::logWarning("No menu registered for " + kind.name());
        return;
    }
    // Without a step to run, nothing needs the menu yet: a window switch does not build one nobody asks for.
    if (!setup) {
        menus.pending = factory->second;
        return;
    }
    menus.menu = factory->second();
    if (menus.menu)
        setup(*menus.menu);
}

QMenuBar* ApplicationMenuManager::applicationMenu() {
    MenuState& menus = state();
    if (menus.pending) {
        const auto factory = std::move(menus.pending);
        menus.pending = nullptr;
        menus.menu = factory();
    }
    return menus.menu.get();
}

std::optional<ApplicationMenuManager::MenuKind> ApplicationMenuManager::currentKind() {
    return state().lastKind;
}

} // namespace tovra
