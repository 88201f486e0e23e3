#pragma once

#include "Ostrel/members/LuaMembers.h"
#include "Ostrel/values/LuaUserValue.h"

#include <memory>
#include <string>

class QWidget;

namespace tovra {

class Action;
class ActionContext;
class DisposableContainer;
class IProgressDialog;
class PaneContext;
class PaneManager;
class TabManager;

// A main window as actions and plug-ins see it.
//
// The run operations apply an action only when it is applicable in the context; otherwise they report
// that it cannot run there. Implementations that override one run overload bring the others into scope
// (`using WindowContext::run;`). Windows are owned by std::shared_ptr.
// The error of a script's call on a window that has closed.
inline constexpr const char* kWindowClosed = "The window is closed";

class WindowContext : public ostrel::LuaUserValue, public std::enable_shared_from_this<WindowContext> {
public:
    OSTREL_LUA_TYPE_NAME("WindowContext")

    // The window's top-level widget.
    virtual QWidget* nativeWindow() const = 0;
    virtual std::shared_ptr<PaneManager> panes() const = 0;
    virtual std::shared_ptr<TabManager> tabs() const = 0;
    // Holds the subscriptions that belong to the window.
    virtual std::shared_ptr<DisposableContainer> disposable() const = 0;
    // A progress sheet for this window with that title, not yet shown.
    virtual std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string& title) = 0;

    // Runs the action with the window's own context: the window, its active and inactive pane, no arguments.
    virtual void run(const std::shared_ptr<Action>& action) = 0;
    virtual void run(const std::shared_ptr<Action>& action, const ActionContext& context) = 0;
    // Runs the action for a pane: the pane is the active pane; the window's active pane becomes the
    // inactive one when the pane is the window's inactive pane, and a pane of another tab runs without one.
    virtual void run(const std::shared_ptr<Action>& action, const std::shared_ptr<PaneContext>& pane);
    // Whether the window has closed: it runs nothing from then on, and its panes no longer name it.
    virtual bool isClosed() const { return false; }

    // "runAction" (raw: an action, optionally with an ActionContext or a pane; on a closed window it raises
    // kWindowClosed), "panes", "tabs" and "nsWindow" (the top-level widget as a light userdata).
    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
