#pragma once

#include <QMetaType>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QObject;

namespace tovra {

class Action;
class ActionContext;

// One entry the user configured for the application menu ("setup.menu"): an action item, or a group that
// becomes a submenu.
class ApplicationMenuItem {
public:
    virtual ~ApplicationMenuItem() = default;

    // The menu item for a window's context, made with parent (the menu bar) as its parent; a group's item
    // carries its submenu, also a child of parent. configure is applied to every action item it makes (it
    // wires the item to the application). Null when the entry gives nothing here.
    virtual QAction* menuItem(const ActionContext& context, const std::function<void(QAction&)>& configure,
                              QObject* parent) const = 0;
};

// Where the configured application-menu entries come from: the configuration's "setup.menu" list.
class ApplicationMenuItems {
public:
    virtual ~ApplicationMenuItems() = default;

    // In configured order; read afresh on every call.
    virtual std::vector<std::shared_ptr<const ApplicationMenuItem>> items() const = 0;

    // The source the menus use; none until one is installed (no configured entries then). Main thread.
    static std::shared_ptr<ApplicationMenuItems> installed();
    static void install(std::shared_ptr<ApplicationMenuItems> items);
};

// What an action item of the application menu carries (as its QAction's data): the configured entry it
// came from (null for the built-in items) and the action it runs.
struct MenuActionMenuItem {
    std::shared_ptr<const ApplicationMenuItem> item;
    std::shared_ptr<Action> action;

    // Sets or reads the item's data; a QAction without it is not an action item.
    static void set(QAction& menuItem, MenuActionMenuItem value);
    static std::optional<MenuActionMenuItem> of(const QAction& menuItem);
};

} // namespace tovra

Q_DECLARE_METATYPE(tovra::MenuActionMenuItem)
