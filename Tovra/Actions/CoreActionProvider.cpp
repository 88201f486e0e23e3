/*
 * Builds the application's own actions once, at construction, and puts them in a fixed order.
 * makeCoreActions() joins the sub-folders' lists with the actions passed in, gives each a rank
 * from its place in tableOrder() and sorts by it. The table affects order alone: an identifier in
 * it without an action has no effect, and an action missing from it is kept. Callers of actions()
 * get copies of the list that share the same action objects.
 */
#include "Tovra/Actions/CoreActionProvider.h"

#include "Tovra/Actions/Files/BuiltInFileActions.h"
#include "Tovra/Actions/Menus/BuiltInMenuActions.h"
#include "Tovra/Actions/Navigation/BuiltInNavigationActions.h"
#include "Tovra/Actions/Open/BuiltInOpenActions.h"
#include "Tovra/Actions/Search/BuiltInSearchActions.h"
#include "Tovra/Actions/Selection/BuiltInSelectionActions.h"
#include "Tovra/Actions/TabsAndPanes/BuiltInTabAndPaneActions.h"
#include "Tovra/Actions/Terminal/BuiltInTerminalActions.h"
#include "Tovra/Actions/View/BuiltInViewActions.h"
#include "Tovra/Actions/Window/BuiltInWindowActions.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace tovra {

CoreActionProvider::CoreActionProvider(const BuiltInActionEnvironment& environment,
                                       std::vector<std::shared_ptr<Action>> aboveActions)
    : m_actions(makeCoreActions(environment, std::move(aboveActions))) {}

// Every built-in action's id once, in the order the actions panel lists them; a new action gets its line
// here.
const std::vector<std::string>& CoreActionProvider::tableOrder() {
    static const std::vector<std::string> order{
        "core.open",
        "core.open.with",
        "core.open.as",
        "core.open.folder",
        "core.go.up",
        "core.select.all",
        "core.select.none",
        "core.selection.invert",
        "core.display.hidden",
        "core.preview",
        "core.ext.terminal.open",
        "core.edit",
        "core.edit.folder",
        "core.refresh",
        "core.finder.showInfo",
        "core.path.folder",
        "core.path",
        "core.clipboard.copy",
        "core.delete",
        "core.new.file",
        "core.new.folder",
        "core.rename",
        "core.trash",
        "core.actions",
        "core.finder.reveal",
        "core.favorites.add",
        "core.favorites",
        "core.preferences",
        "core.favorites.edit",
        "core.copy",
        "core.copy.inactive",
        "core.clipboard.paste",
        "core.move",
        "core.move.inactive",
        "core.recent",
        "core.open.config.folder",
        "core.open.plugin.folder",
        "core.go",
        "core.feedback",
        "core.clone.left",
        "core.clone.right",
        "core.clone.left.folder",
        "core.clone.right.folder",
        "core.display.columns",
        "core.recent.clear",
        "core.select.group",
        "core.deselect.group",
        "core.back",
        "core.forward",
        "core.ordering",
        "core.ordering.inverse",
        "core.display.mode",
        "core.tab.new",
        "core.tab.close",
        "core.tabs.close.left",
        "core.tabs.close.right",
        "core.tab.close.other",
        "core.volumes",
        "core.tab.1",
        "core.tab.2",
        "core.tab.3",
        "core.tab.4",
        "core.tab.5",
        "core.tab.6",
        "core.tab.7",
        "core.tab.8",
        "core.tab.9",
        "core.pane.swap",
        "core.tab.next",
        "core.tab.previous",
        "core.unmount",
        "core.eject",
        "core.navigate.original",
        "core.navigate.original.tab",
        "core.tutorial",
        "core.context.menu",
        "core.context.menu.folder",
        "core.about",
        "core.hierarchy",
        "core.terminal.toggle",
        "core.terminal.activate",
        "core.documentation",
        "core.changelog",
        "core.queue",
        "core.theme",
        "core.patreon",
        "core.state.reset",
        "core.window.new",
        "core.window.close",
        "core.open.folder.tab",
        "core.duplicate",
        "core.terminal.clear.buffer",
        "core.terminal.clear.scroll",
        "core.symlink",
        "core.lookup",
        "core.lookup.here",
        "core.share",
        "core.extract",
        "core.compress",
        "core.run.actions",
        "core.flatten",
        "core.disk.usage",
        "core.updates",
        "core.update.settings",
    };
    return order;
}

std::vector<std::shared_ptr<Action>>
CoreActionProvider::makeCoreActions(const BuiltInActionEnvironment& environment,
                                    std::vector<std::shared_ptr<Action>> aboveActions) {
    // One list per sub-folder.
    using List = std::vector<std::shared_ptr<Action>> (*)(const BuiltInActionEnvironment&);
    // The lists share one signature, so a new sub-folder needs its header and an entry here. Their
    // order here matters only between actions of equal rank, since the sort settles the rest.
    const List lists[] = {
        builtInFileActions,   builtInMenuActions,      builtInNavigationActions, builtInOpenActions,
        builtInSearchActions, builtInSelectionActions, builtInTabAndPaneActions, builtInTerminalActions,
        builtInViewActions,   builtInWindowActions,
    };
    std::vector<std::shared_ptr<Action>> actions;
    for (const auto list : lists) {
        // The returned list is a local, so its pointers can be moved into the result without
        // touching the reference counts.
        auto own = list(environment);
        actions.insert(actions.end(), std::make_move_iterator(own.begin()),
                       std::make_move_iterator(own.end()));
    }
    // Added after the sub-folders' actions, so if both have the same identifier the sub-folder's
    // one stays ahead, and ActionRepositoryImpl indexes the first it meets.
    actions.insert(actions.end(), std::make_move_iterator(aboveActions.begin()),
                   std::make_move_iterator(aboveActions.end()));

    const auto& order = tableOrder();
    std::unordered_map<std::string, std::size_t> rank;
    // Positions count from 0: "core.open" gets 0 and "core.open.with" gets 1. If an identifier
    // were listed twice, emplace() would keep its first position.
    for (std::size_t index = 0; index < order.size(); ++index)
        rank.emplace(order[index], index);
    const auto rankOf = [&](const std::shared_ptr<Action>& action) {
        const auto found = rank.find(action->id());
        // order.size() is one past the last position, so an unlisted action ranks behind the
        // listed ones, after "core.update.settings".
        return found == rank.end() ? order.size() : found->second;
    };
    // The sort has to be stable: unlisted actions share one rank, and std::sort could shuffle
    // them. Two unlisted actions given as A, B come out as A, B.
    std::stable_sort(actions.begin(), actions.end(),
                     [&](const auto& left, const auto& right) { return rankOf(left) < rankOf(right); });
    return actions;
}

} // namespace tovra
