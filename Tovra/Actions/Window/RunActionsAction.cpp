/*
 * Runs a configured list of actions in two passes. The first turns the raw argument into name and
 * value pairs and looks up each action, wrapping it with its own arguments where it has some. The
 * second hands the results to the window one by one, checking before each that the window still
 * has an active pane.
 */
#include "Tovra/Actions/Window/RunActionsAction.h"

#include "Tovra/Actions/KeyBindings.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <vector>

namespace tovra {

namespace {

using ostrel::AnyLuaValue;
using Pairs = std::vector<std::pair<std::string, AnyLuaValue>>;

// An object's {name, value} pairs in order; absent for any other value.
std::optional<Pairs> objectPairs(const AnyLuaValue& value) {
    const auto list = value.as<std::vector<AnyLuaValue>>();
    if (!list)
        return std::nullopt;
    Pairs pairs;
    for (const auto& element : *list) {
        const auto pair = element.as<std::vector<AnyLuaValue>>();
        // One malformed element rejects the whole list: {{"a", 1}, {"b"}} gives nothing, because
        // the second element has size 1. An empty list is still a valid object with no pairs.
        if (!pair || pair->size() != 2)
            return std::nullopt;
        const auto name = (*pair)[0].as<std::string>();
        if (!name)
            return std::nullopt;
        pairs.emplace_back(*name, (*pair)[1]);
    }
    return pairs;
}

} // namespace

// The lambda asks for the repository on each apply, so constructing the action does not touch the
// global context.
RunActionsAction::RunActionsAction() : RunActionsAction([] { return globalContext()->actionRepository(); }) {}

ActionParameters RunActionsAction::parameters() const {
    static const ActionParameters parameters{
        {"actions", KeyDoc("Actions to run", KeyDoc::TypeConstraints::array)}};
    return parameters;
}

bool RunActionsAction::isApplicable(const ActionContext& context) const {
    // Only the presence of the argument is tested; a malformed value passes here and apply then
    // returns without running anything.
    return context.args.raw().contains("actions");
}

void RunActionsAction::apply(const ActionContext& context) const {
    const auto argument = context.args["actions"];
    const auto steps = argument ? objectPairs(*argument) : std::nullopt;
    const auto repository = m_repository ? m_repository() : nullptr;
    if (!steps || steps->empty() || !repository || !context.window)
        return;
    std::vector<std::shared_ptr<Action>> resolved;
    for (const auto& [identifier, value] : *steps) {
        auto action = repository->action(identifier);
        if (!action)
            continue;
        ActionArgs::Map arguments;
        if (const auto members = objectPairs(value)) {
            for (const auto& [name, member] : *members) {
                // Nulls are dropped before the insert, so for a repeated name the last non-null
                // value wins: x=1, x=2, x=null leaves 2.
                if (!member.isNull())
                    arguments.insert_or_assign(name, member);
            }
        }
        if (!arguments.empty())
            action = std::make_shared<ActionWithArguments>(std::move(action), std::move(arguments));
        resolved.push_back(std::move(action));
    }
    const auto window = context.window;
    for (const auto& action : resolved) {
        // A step that closed the window ends the run: a closed window has no pane left to act on.
        const auto panes = window->panes();
        if (!panes || !panes->activePane())
            return;
        window->run(action);
    }
}

} // namespace tovra
