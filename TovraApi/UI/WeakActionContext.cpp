/*
 * Turns a weakly held window and its panes back into a usable action context, or into nothing once
 * they are gone. Two helpers carry the rule that toActionContext() and the Lua properties share: a
 * closed window counts as gone even while something still keeps it alive. This is judged anew at
 * each call, so a context kept by a script can lose its window between two reads.
 */
#include "TovraApi/UI/WeakActionContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/LuaContextFields.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaVirtualMachine;

namespace {

// What a weak reference still holds, unless its window has closed (a script may keep the window itself).
std::shared_ptr<WindowContext> openWindow(const std::weak_ptr<WindowContext>& window) {
    // Locked once, so the object tested by isClosed() is the one returned and cannot vanish in
    // between.
    auto strong = window.lock();
    return strong && !strong->isClosed() ? strong : nullptr;
}

// A pane of the context, unless the context's window has closed.
std::shared_ptr<PaneContext> openPane(const WeakActionContext& context,
                                      const std::weak_ptr<PaneContext>& pane) {
    const auto window = context.window.lock();
    // Only a window that still exists and is closed hides the pane; if the window object is
    // already destroyed, a living pane is still returned.
    return window && window->isClosed() ? nullptr : pane.lock();
}

} // namespace

// In the initialiser list the names mean the parameters, so args is built from the strong pane
// pointers, not from the weak members.
WeakActionContext::WeakActionContext(const std::shared_ptr<WindowContext>& window,
                                     const std::shared_ptr<PaneContext>& activePane,
                                     const std::shared_ptr<PaneContext>& inactivePane, ActionArgs::Map args)
    : window(window), activePane(activePane), inactivePane(inactivePane),
      args(std::move(args), activePane, inactivePane) {}

std::optional<ActionContext> WeakActionContext::toActionContext() const {
    auto strongWindow = openWindow(window);
    auto strongActive = openPane(*this, activePane);
    if (!strongWindow || !strongActive)
        return std::nullopt;
    // The inactive pane was not tested above: when it is gone, a null pointer is passed on.
    return ActionContext(std::move(strongWindow), std::move(strongActive), openPane(*this, inactivePane),
                         args.raw());
}

std::optional<WeakActionContext> WeakActionContext::fromLua(LuaVirtualMachine& vm, std::int32_t index) {
    return Internal::contextFromLua<WeakActionContext>(vm, index, false);
}

LuaMembers WeakActionContext::luaMembers() const {
    static const LuaMembers members = [] {
        LuaMembersBuilder<WeakActionContext> builder;
        builder.addProperty("window", [](const WeakActionContext& self) { return openWindow(self.window); });
        builder.addProperty("activePane",
                            [](const WeakActionContext& self) { return openPane(self, self.activePane); });
        builder.addProperty("inactivePane",
                            [](const WeakActionContext& self) { return openPane(self, self.inactivePane); });
        builder.addFunction("toActionContext", false, std::nullopt,
                            [](const WeakActionContext& self) { return self.toActionContext(); });
        builder.addProperty("args", [](const WeakActionContext& self) { return self.args.raw(); });
        // Locks the pane directly rather than through openPane(), so the id still shows after the
        // window has closed; "gone" appears only once the pane itself is destroyed.
        builder.addFunction("__tostring", false, std::nullopt, [](const WeakActionContext& self) {
            const auto pane = self.activePane.lock();
            return "WeakActionContext(" + (pane ? pane->id() : std::string("gone")) + ")";
        });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
