/*
 * Runs actions in a window, from C++ for a given pane and from Lua through runAction. The pane
 * overload works out which pane is the other one, builds a full context and passes it to the
 * context overload, which subclasses supply. The Lua entry checks its arguments, picks one of the
 * three overloads by what the script passed, and raises a refusal as a script error afterwards.
 */
#include "TovraApi/UI/WindowContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/LuaContextFields.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/TabManager.h"

#include <QWidget>
#include <optional>
#include <string>

namespace tovra {

using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaVirtualMachine;

void WindowContext::run(const std::shared_ptr<Action>& action, const std::shared_ptr<PaneContext>& pane) {
    const auto manager = panes();
    const auto active = manager ? manager->activePane() : nullptr;
    const auto inactive = manager ? manager->inactivePane() : nullptr;
    std::shared_ptr<PaneContext> other;
    // With A active and B inactive, running for B makes A the inactive pane, while a third pane C
    // matches neither and leaves other null.
    if (pane == active)
        other = inactive;
    else if (pane == inactive)
        other = active;
    // shared_from_this() needs the window to be owned by a std::shared_ptr already; otherwise it
    // throws.
    run(action, ActionContext(shared_from_this(), pane, std::move(other)));
}

namespace {

// runAction(action), runAction(action, context) and runAction(action, pane), called as a method. Raises
// the refusal when the action's plug-in call was refused.
std::int32_t runActionFromLua(const std::shared_ptr<WindowContext>& window, LuaVirtualMachine& vm) {
    // The count leaves out the window the method is called on, but stack positions include it: the
    // action is argument 1 at index 2, the context argument 2 at index 3.
    const std::int32_t count = vm.getArgumentCount(true);
    vm.checkArgumentCount(true, std::vector<std::int32_t>{1, 2});
    const auto action = LuaArgumentChecks::getWrappedValueCheck<Action>(vm, 2);
    if (window->isClosed())
        vm.raiseError(ostrel::AnyLuaValue(std::string(kWindowClosed)));
    std::optional<std::string> refused;
    // The pack is empty, a context or a pane, and so selects the run overload. The refusal object
    // must exist before the action runs and be read before it leaves scope, so its text is carried
    // out in refused.
    const auto run = [&](const auto&... context) {
        const ActionRefusal refusal;
        window->run(action, context...);
        refused = refusal.text();
    };
    if (count == 1) {
        run();
    } else if (const auto context = ActionContext::fromLua(vm, 3)) {
        run(*context);
    } else if (const auto box = vm.getUserValue(3);
               box && std::dynamic_pointer_cast<PaneContext>(box->value())) {
        const auto pane = std::dynamic_pointer_cast<PaneContext>(box->value());
        // A window without a tab manager skips this check and runs the action for the pane as
        // given.
        if (const auto tabs = window->tabs())
            tabs->requireTab(vm, *pane);
        run(pane);
    } else {
        // Reached when the value is neither a context nor a pane; a cycle is reported first, as
        // the more exact cause.
        if (Internal::argsContainCycle(vm, 3))
            LuaArgumentChecks::argumentsContainCycle(vm, 2, "context");
        LuaArgumentChecks::unexpectedArgumentValueValues(vm, 2, "context", {"PaneContext", "ActionContext"});
    }
    if (refused)
        vm.raiseError(ostrel::AnyLuaValue(*refused));
    return 0;
}

} // namespace

LuaMembers WindowContext::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembersBuilder<WindowContext> builder;
        builder.addRawFunction("runAction", false, &runActionFromLua);
        builder.addProperty("panes", [](const WindowContext& window) { return window.panes(); });
        builder.addProperty("tabs", [](const WindowContext& window) { return window.tabs(); });
        // The window's title, when it has one.
        builder.addFunction("__tostring", false, std::nullopt, [](const WindowContext& window) {
            // A missing widget and an empty title both end in the plain name; a title of "Home"
            // gives "WindowContext(Home)".
            const QWidget* widget = window.nativeWindow();
            const QString title = widget ? widget->windowTitle() : QString();
            return title.isEmpty() ? std::string("WindowContext")
                                   : "WindowContext(" + title.toStdString() + ")";
        });
        // The light userdata is a bare address: it does not keep the widget alive.
        builder.addRawProperty("nsWindow", [](const WindowContext& window, LuaVirtualMachine& vm) {
            if (QWidget* widget = window.nativeWindow())
                vm.pushLightUserData(widget);
            else
                vm.pushNil();
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
