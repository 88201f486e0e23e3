#pragma once

#include <QMenuBar>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

// Switches the application's menu between the menu sets of the three kinds of window: main windows,
// configuration editors and other windows. The application registers how each kind's menu is made; the
// manager owns the menu made last, and windows show it without taking it over. Main thread only.
class ApplicationMenuManager {
public:
    // A kind of window by the name of its menu set; kinds are equal when their names are.
    class MenuKind {
    public:
        explicit MenuKind(std::string name) : m_name(std::move(name)) {}
        const std::string& name() const { return m_name; }
        bool operator==(const MenuKind&) const = default;

        static const MenuKind& main();        // "MainMenu"
        static const MenuKind& preferences(); // "PreferencesMenu"
        static const MenuKind& generic();     // "GenericMenu"

    private:
        std::string m_name;
    };

    using MenuFactory = std::function<std::unique_ptr<QMenuBar>()>;
    using MenuStep = std::function<void(QMenuBar& menu)>;

    // Makes the menu of the kind with that name from now on (replacing an earlier factory).
    static void registerMenu(const std::string& name, MenuFactory factory);

    // Makes the application's menu that of the kind. When that kind's menu is already the current one, only
    // `update` runs with it; otherwise the kind's menu is made anew and `setup` runs with it. Both run
    // before the call returns; either may be empty. Without `setup` the new menu is made when
    // applicationMenu() is first asked for it. Calling it before the QApplication exists stops the process.
    static void showMenu(const MenuKind& kind, const MenuStep& setup, const MenuStep& update);

    // The current menu (made now if it is still to be made), or null.
    static QMenuBar* applicationMenu();
    // The kind whose menu was made last.
    static std::optional<MenuKind> currentKind();
};

} // namespace tovra
