/*
 * Builds the context an action runs with and exposes it to scripts. The window and panes are held
 * strongly here, while the arguments see the same panes weakly; toWeak hands the parts on for
 * holders that outlive the run.
 */
#include "TovraApi/UI/ActionContext.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/UI/LuaContextFields.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <string>

namespace tovra {

using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaVirtualMachine;

// The arguments take the panes from the members, because the parameters of the same name have been
// moved from by then. This relies on args being declared after both panes, as members are
// initialised in declaration order.
ActionContext::ActionContext(std::shared_ptr<WindowContext> window, std::shared_ptr<PaneContext> activePane,
                             std::shared_ptr<PaneContext> inactivePane, ActionArgs::Map args)
    : window(std::move(window)), activePane(std::move(activePane)), inactivePane(std::move(inactivePane)),
      args(std::move(args), this->activePane, this->inactivePane) {}

WeakActionContext ActionContext::toWeak() const {
    return WeakActionContext(window, activePane, inactivePane, args.raw());
}

std::optional<ActionContext> ActionContext::fromLua(LuaVirtualMachine& vm, std::int32_t index) {
    return Internal::contextFromLua<ActionContext>(vm, index, true);
}

LuaMembers ActionContext::luaMembers() const {
    // Built on the first call and shared by later ones, which works because the accessors capture
    // nothing and receive their context as self.
    static const LuaMembers members = [] {
        LuaMembersBuilder<ActionContext> builder;
        builder.addProperty("window", [](const ActionContext& self) { return self.window; });
        builder.addProperty("activePane", [](const ActionContext& self) { return self.activePane; });
        builder.addProperty("inactivePane", [](const ActionContext& self) { return self.inactivePane; });
        builder.addFunction("__tostring", false, std::nullopt, [](const ActionContext& self) {
            // The active pane can be null, so it is tested before its identifier is read.
            return "ActionContext(" + (self.activePane ? self.activePane->id() : std::string("no pane")) +
                   ")";
        });
        builder.addFunction("toWeak", false, std::nullopt,
                            [](const ActionContext& self) { return self.toWeak(); });
        // Scripts get the arguments as passed, with file values unresolved.
        builder.addProperty("args", [](const ActionContext& self) { return self.args.raw(); });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
