/*
 * Opens, closes and switches tabs on the side of the active pane. Most actions start with
 * sideOf(), which pairs the window's TabManager with that side, and they do nothing when it comes
 * back empty. The actions that close several tabs collect the panes first and close them in a
 * second pass, so indices cannot shift during the walk. The next, previous and numbered actions
 * work out a zero-based index and hand the tab found there to activate(), which ignores a null
 * one.
 */
#include "Tovra/Actions/TabsAndPanes/TabActions.h"

#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovra {

namespace {

// The window's tabs and the side of its active pane; absent without a window or an active pane (a window that
// has closed).
struct ActiveSide {
    std::shared_ptr<TabManager> tabs;
    TabPosition side;
};

// A result also proves that context.window and context.activePane are set; the callers dereference
// both on the strength of it.
std::optional<ActiveSide> sideOf(const ActionContext& context) {
    auto tabs = context.window && context.activePane ? context.window->tabs() : nullptr;
    if (!tabs)
        return std::nullopt;
    // Read before the return, because the braces there are evaluated left to right: once tabs has
    // been moved into the result, a call through it would go through a null pointer.
    const TabPosition side = tabs->getPosition(*context.activePane);
    return ActiveSide{std::move(tabs), side};
}

// Compares ids, not pointers, and a null tab matches nothing. The active pane is dereferenced
// without a test, so sideOf() must have succeeded first.
bool isActivePane(const std::shared_ptr<PaneContext>& tab, const ActionContext& context) {
    return tab && tab->id() == context.activePane->id();
}

// The vector holds shared pointers, so each pane stays alive until the whole list has been worked
// through.
void closeAll(TabManager& tabs, const std::vector<std::shared_ptr<PaneContext>>& panes) {
    for (const auto& pane : panes)
        tabs.close(pane);
}

void activate(const std::shared_ptr<PaneContext>& pane) {
    if (pane)
        pane->activateTab();
}

} // namespace

// Both settings are functions that read the configuration when called, so a change takes effect at
// the next new tab without rebuilding the action.
NewTabAction::Settings NewTabAction::standardSettings() {
    Settings settings;
    settings.defaultLocation = []() -> std::optional<File> {
        const auto configuration = globalContext()->configuration();
        return LocalFileSystemImpl::shared()->get((*configuration)[FilesConfiguration::defaultLocation()]);
    };
    settings.useDefaults = [] {
        return (*globalContext()->configuration())[ActionBehaviorConfiguration::tabNewUseDefaults()];
    };
    return settings;
}

void NewTabAction::apply(const ActionContext& context) const {
    const auto tabs = context.window && context.activePane ? context.window->tabs() : nullptr;
    if (!tabs)
        return;
    const auto model = context.activePane->model();
    // The active pane's own folder comes first. The default location is asked for only when there
    // is none and the function is set; if that gives nothing either, no tab is opened.
    std::optional<File> folder = model ? model->folder() : std::nullopt;
    if (!folder && m_settings.defaultLocation)
        folder = m_settings.defaultLocation();
    if (!folder)
        return;
    // An unset useDefaults counts as false, so inherit is false only when the function is set and
    // returns true.
    const bool inherit = !(m_settings.useDefaults && m_settings.useDefaults());
    const auto opened = tabs->open(std::make_shared<ResolvedFilePointer>(*folder), context.activePane,
                                   std::nullopt, inherit, true, true);
    // A pane the window no longer holds (its tab closed) opens nothing, and no limit was reached.
    if (opened || tabs->getIndex(*context.activePane) < 0)
        return;
    // Reached only when open() gave nothing although the pane still has its tab; without a view,
    // no message is shown.
    if (const auto view = context.activePane->view())
        view->showNotification(NotificationMessage(id() + ".message", "Tab limit exceeded.",
                                                   NotificationMessage::Duration::short_));
}

void CloseTabAction::apply(const ActionContext& context) const {
    if (const auto active = sideOf(context))
        active->tabs->close(context.activePane);
}

bool CloseTabsToLeftAction::isApplicable(const ActionContext& context) const {
    const auto active = sideOf(context);
    // The active pane has tabs to its left unless it is itself at index 0. The count is tested
    // first, so getTab() is not asked about an empty side.
    return active && active->tabs->getCount(active->side) > 0 &&
           !isActivePane(active->tabs->getTab(active->side, 0), context);
}

void CloseTabsToLeftAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    if (!active)
        return;
    const auto& [tabs, side] = *active;
    std::vector<std::shared_ptr<PaneContext>> closing;
    // Collects from index 0 up to, but not including, the active tab: with tabs A, B, C, D and C
    // active, closing holds A and B. The count can be read once, as nothing is closed inside the
    // loop.
    for (std::int64_t i = 0, n = tabs->getCount(side); i < n; ++i) {
        auto tab = tabs->getTab(side, i);
        if (!tab)
            continue;
        if (isActivePane(tab, context))
            break;
        closing.push_back(std::move(tab));
    }
    closeAll(*tabs, closing);
}

bool CloseTabsToRightAction::isApplicable(const ActionContext& context) const {
    const auto active = sideOf(context);
    // The mirror of the left-hand test, with index -1 relied on to mean the last tab of the side.
    return active && active->tabs->getCount(active->side) > 0 &&
           !isActivePane(active->tabs->getTab(active->side, -1), context);
}

void CloseTabsToRightAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    if (!active)
        return;
    const auto& [tabs, side] = *active;
    std::vector<std::shared_ptr<PaneContext>> closing;
    // Nothing is collected until the active tab has been seen: with tabs A, B, C, D and B active,
    // closing holds C and D. If the active pane is not found, the list stays empty and nothing is
    // closed.
    bool passedActive = false;
    for (std::int64_t i = 0, n = tabs->getCount(side); i < n; ++i) {
        auto tab = tabs->getTab(side, i);
        if (!tab)
            continue;
        // Tested before the id, and the flag is set in the other branch, so the active tab itself
        // is not collected.
        if (passedActive)
            closing.push_back(std::move(tab));
        else if (isActivePane(tab, context))
            passedActive = true;
    }
    closeAll(*tabs, closing);
}

bool CloseOtherTabsAction::isApplicable(const ActionContext& context) const {
    const auto active = sideOf(context);
    // Counts only the active side; a lone tab there gives false however many the other side has.
    return active && active->tabs->getCount(active->side) > 1;
}

void CloseOtherTabsAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    // The window is dereferenced without a test of its own, since sideOf() gives no result without
    // one.
    const auto panes = active ? context.window->panes() : nullptr;
    if (!panes)
        return;
    // Named, not bound: a lambda may not capture a structured binding everywhere.
    const auto& tabs = active->tabs;
    const TabPosition side = active->side;
    std::vector<std::shared_ptr<PaneContext>> closing;
    panes->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        // The walk goes over panes, not over the tabs of one side, so the position test is what
        // keeps the other side's tabs open.
        if (tabs->getPosition(*pane) == side && !isActivePane(pane, context))
            closing.push_back(pane);
        return true;
    });
    closeAll(*tabs, closing);
}

void ActivateNextTabAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    if (!active)
        return;
    const auto& [tabs, side] = *active;
    const std::int64_t count = tabs->getCount(side);
    // Keeps the modulo below from dividing by zero.
    if (count <= 0)
        return;
    // The modulo wraps from the last tab to the first: with 3 tabs and index 2 active, (2 + 1) % 3
    // is 0. With a single tab the result is that same tab.
    activate(tabs->getTab(side, (tabs->getActiveTabIndex(side) + 1) % count));
}

void ActivatePreviousTabAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    if (!active)
        return;
    const auto& [tabs, side] = *active;
    const std::int64_t count = tabs->getCount(side);
    if (count <= 0)
        return;
    // Wraps by a test, because % in C++ keeps the sign of the left operand: -1 % 3 is -1, not 2.
    // With 3 tabs and index 0 active, index becomes -1 and then 2.
    std::int64_t index = tabs->getActiveTabIndex(side) - 1;
    if (index < 0)
        index = count - 1;
    activate(tabs->getTab(side, index));
}

namespace {

// The texts of one numbered action. The pointers refer to string literals, which live as long as
// the program.
struct TabNumberNames {
    const char* id;
    const char* deprecatedId;
    const char* name;
    const char* shortName;
};

// Written out so that each id can be searched for.
constexpr TabNumberNames tabNumberNames[] = {
    {"core.tab.1", "core.activate.tab.1", "Activate Tab 1", "Tab 1"},
    {"core.tab.2", "core.activate.tab.2", "Activate Tab 2", "Tab 2"},
    {"core.tab.3", "core.activate.tab.3", "Activate Tab 3", "Tab 3"},
    {"core.tab.4", "core.activate.tab.4", "Activate Tab 4", "Tab 4"},
    {"core.tab.5", "core.activate.tab.5", "Activate Tab 5", "Tab 5"},
    {"core.tab.6", "core.activate.tab.6", "Activate Tab 6", "Tab 6"},
    {"core.tab.7", "core.activate.tab.7", "Activate Tab 7", "Tab 7"},
    {"core.tab.8", "core.activate.tab.8", "Activate Tab 8", "Tab 8"},
    {"core.tab.9", "core.activate.tab.9", "Activate Tab 9", "Tab 9"},
};

// Maps a tab number to its zero-based row, so 1 gives row 0 and 9 gives row 8. The range is not
// checked here; the constructor has already refused other numbers.
const TabNumberNames& tabNumberNamesOf(std::int64_t index) {
    return tabNumberNames[index - 1];
}

} // namespace

ActivateTabAction::ActivateTabAction(std::int64_t index, bool displayInActionsPanel)
    : m_index(index), m_displayInActionsPanel(displayInActionsPanel) {
    // Refuses 0 and 10, for example, so an existing action has a number with a row in the table.
    // The bound follows the table's size, but the message here and the loop in
    // builtInTabAndPaneActions() spell out 9 and must be changed along with it.
    if (index < 1 || index > std::int64_t(std::size(tabNumberNames)))
        throw std::out_of_range("a tab number from 1 to 9");
}

std::string ActivateTabAction::id() const {
    return tabNumberNamesOf(m_index).id;
}

std::optional<std::string> ActivateTabAction::deprecatedId() const {
    return tabNumberNamesOf(m_index).deprecatedId;
}

std::string ActivateTabAction::name() const {
    return tabNumberNamesOf(m_index).name;
}

std::string ActivateTabAction::shortName() const {
    return tabNumberNamesOf(m_index).shortName;
}

void ActivateTabAction::apply(const ActionContext& context) const {
    const auto active = sideOf(context);
    if (!active)
        return;
    const auto& [tabs, side] = *active;
    // Tab numbers start at 1 and indices at 0, so tab 5 is index 4. With only 3 tabs on the side,
    // the check below fails and the active tab stays as it is.
    const std::int64_t index = m_index - 1;
    if (index >= 0 && index < tabs->getCount(side))
        activate(tabs->getTab(side, index));
}

} // namespace tovra
