/*
 * Keeps track of who receives the reason when an action refuses to run, and exposes actions to
 * Lua. Refusal scopes form a chain through a shared pointer to the innermost one, and a Call takes
 * that scope for itself while it lives. The Lua side is one member table that reads the action's
 * properties and converts a context argument before calling it.
 */
#include "TovraApi/UI/Action.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/LuaValues.h"
#include "TovraApi/Core/LuaArgumentChecks.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/LuaContextFields.h"

#include <QIcon>

namespace tovra {

using ostrel::AnyLuaValue;
using ostrel::LuaArgMapping;
using ostrel::LuaMembers;
using ostrel::LuaMembersBuilder;
using ostrel::LuaVirtualMachine;

namespace {

ActionRefusal* innermostRefusal = nullptr;

} // namespace

// Scopes must be destroyed in the reverse order of their creation, since each puts back the one it
// found.
ActionRefusal::ActionRefusal() : m_outer(innermostRefusal) {
    innermostRefusal = this;
}

ActionRefusal::~ActionRefusal() {
    innermostRefusal = m_outer;
}

// Clearing the pointer hides the scope from actions called within this one, so their refusals do
// not land in the outer caller's scope.
ActionRefusal::Call::Call() : m_scope(innermostRefusal) {
    innermostRefusal = nullptr;
}

ActionRefusal::Call::~Call() {
    innermostRefusal = m_scope;
}

// The first text wins; later ones, and those with no scope open, are dropped.
void ActionRefusal::Call::refused(const std::string& text) {
    if (m_scope && !m_scope->m_text)
        m_scope->m_text = text;
}

std::optional<QIcon> Action::touchBarIcon() const {
    return Images::touchBarIcon(*this);
}

void Action::setup(QAction&, const ActionContext&) const {}

LuaMembers Action::luaMembers() const {
    // Built once, on first use, and shared by all actions; the callbacks receive the action as
    // self, so nothing of this object is captured.
    static const LuaMembers members = [] {
        // A context argument is a host object or a table of window, panes and arguments.
        const ostrel::LuaArgMappings contextArgument = std::vector<std::optional<LuaArgMapping>>{
            LuaArgMapping([](LuaVirtualMachine& vm, std::int32_t index) -> std::optional<AnyLuaValue> {
                if (auto context = ActionContext::fromLua(vm, index))
                    return AnyLuaValue(std::move(*context));
                // Checked only after the conversion has failed, to report a cycle specifically and
                // not as a plain mismatch.
                if (Internal::argsContainCycle(vm, index))
                    LuaArgumentChecks::argumentsContainCycle(vm, 1, "context");
                return std::nullopt;
            })};
        LuaMembersBuilder<Action> builder;
        builder.addProperty("id", [](const Action& self) { return self.id(); });
        builder.addProperty("name", [](const Action& self) { return self.name(); });
        builder.addProperty("displayInActionsPanel",
                            [](const Action& self) { return self.displayInActionsPanel(); });
        builder.addFunction(
            "isApplicable", false, contextArgument,
            [](const Action& self, ActionContext context) { return self.isApplicable(context); });
        builder.addFunction("apply", false, contextArgument,
                            [](const Action& self, ActionContext context) { self.apply(context); });
        builder.addProperty("shortName", [](const Action& self) { return self.shortName(); });
        builder.addProperty("menuName", [](const Action& self) { return self.menuName(); });
        // An action with the id "copy" prints as Action(copy).
        builder.addFunction("__tostring", false, std::nullopt,
                            [](const Action& self) { return "Action(" + self.id() + ")"; });
        return builder.build();
    }();
    return members;
}

} // namespace tovra
