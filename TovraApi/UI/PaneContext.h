#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

class DisposableContainer;
class MutableListModel;
class PaneView;
class WindowContext;

// One pane: one file list with its view, inside one tab of one side of a main window.
//
// Lua: "id", "windowContext", "model", "view", "tabIndex", "activateTab"(). A script may keep a pane after
// its window has closed: "windowContext" and "tabIndex" are then nil and "activateTab" raises
// "The pane's window is closed" (kPaneWindowClosed); once its tab has closed "activateTab" raises
// kPaneNotInWindow.
class PaneContext : public ostrel::LuaUserValue, public std::enable_shared_from_this<PaneContext> {
public:
    OSTREL_LUA_TYPE_NAME("PaneContext")

    // Unique among the panes of its window (the tab's identifier).
    virtual std::string id() const = 0;
    virtual std::shared_ptr<WindowContext> windowContext() const = 0;
    virtual std::shared_ptr<MutableListModel> model() const = 0;
    virtual std::shared_ptr<PaneView> view() const = 0;
    // Holds the subscriptions and watchers that belong to the pane.
    virtual std::shared_ptr<DisposableContainer> disposable() const = 0;

    // The index of the pane's tab on its side; absent once the pane's window has closed.
    std::optional<std::int64_t> tabIndex() const;
    // Makes the pane's tab current and the pane active; false (and nothing happens) once the pane's window
    // or its tab has closed.
    bool activateTab();

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
