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
#include <stdexcept>

namespace tovra {

namespace {

TabPosition sideOf(const ActionContext& context) {
    return context.window->tabs()->getPosition(*context.activePane);
}

void closeAll(TabManager& tabs, const std::vector<std::shared_ptr<PaneContext>>& panes) {
    for (const auto& pane : panes)
        tabs.close(pane);
}

void activate(const std::shared_ptr<PaneContext>& pane) {
    if (pane)
        pane->activateTab();
}

} // namespace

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
    std::optional<File> folder = context.activePane->model()->folder();
    if (!folder && m_settings.defaultLocation)
        folder = m_settings.defaultLocation();
    if (!folder)
        return;
    const bool inherit = !(m_settings.useDefaults && m_settings.useDefaults());
    const auto opened = context.window->tabs()->open(std::make_shared<ResolvedFilePointer>(*folder),
                                                     context.activePane, std::nullopt, inherit, true, true);
    if (opened)
        return;
    if (const auto view = context.activePane->view())
        view->showNotification(NotificationMessage(id() + ".message", "Tab limit exceeded.",
                                                   NotificationMessage::Duration::short_));
}

void CloseTabAction::apply(const ActionContext& context) const {
    context.window->tabs()->close(context.activePane);
}

bool CloseTabsToLeftAction::isApplicable(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    return tabs->getCount(side) > 0 && tabs->getTab(side, 0)->id() != context.activePane->id();
}

void CloseTabsToLeftAction::apply(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    std::vector<std::shared_ptr<PaneContext>> closing;
    for (std::int64_t i = 0, n = tabs->getCount(side); i < n; ++i) {
        auto tab = tabs->getTab(side, i);
        if (tab->id() == context.activePane->id())
            break;
        closing.push_back(std::move(tab));
    }
    closeAll(*tabs, closing);
}

bool CloseTabsToRightAction::isApplicable(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    return tabs->getCount(side) > 0 && tabs->getTab(side, -1)->id() != context.activePane->id();
}

void CloseTabsToRightAction::apply(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    std::vector<std::shared_ptr<PaneContext>> closing;
    bool passedActive = false;
    for (std::int64_t i = 0, n = tabs->getCount(side); i < n; ++i) {
        auto tab = tabs->getTab(side, i);
        if (passedActive)
            closing.push_back(std::move(tab));
        else if (tab->id() == context.activePane->id())
            passedActive = true;
    }
    closeAll(*tabs, closing);
}

bool CloseOtherTabsAction::isApplicable(const ActionContext& context) const {
    return context.window->tabs()->getCount(sideOf(context)) > 1;
}

void CloseOtherTabsAction::apply(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    std::vector<std::shared_ptr<PaneContext>> closing;
    context.window->panes()->forEachPane([&](const std::shared_ptr<PaneContext>& pane) {
        if (tabs->getPosition(*pane) == side && pane->id() != context.activePane->id())
            closing.push_back(pane);
        return true;
    });
    closeAll(*tabs, closing);
}

void ActivateNextTabAction::apply(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    const std::int64_t count = tabs->getCount(side);
    if (count <= 0)
        return;
    activate(tabs->getTab(side, (tabs->getActiveTabIndex(side) + 1) % count));
}

void ActivatePreviousTabAction::apply(const ActionContext& context) const {
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    const std::int64_t count = tabs->getCount(side);
    if (count <= 0)
        return;
    std::int64_t index = tabs->getActiveTabIndex(side) - 1;
    if (index < 0)
        index = count - 1;
    activate(tabs->getTab(side, index));
}

namespace {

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

const TabNumberNames& tabNumberNamesOf(std::int64_t index) {
    return tabNumberNames[index - 1];
}

} // namespace

ActivateTabAction::ActivateTabAction(std::int64_t index, bool displayInActionsPanel)
    : m_index(index), m_displayInActionsPanel(displayInActionsPanel) {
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
    const auto tabs = context.window->tabs();
    const auto side = sideOf(context);
    const std::int64_t index = m_index - 1;
    if (index >= 0 && index < tabs->getCount(side))
        activate(tabs->getTab(side, index));
}

} // namespace tovra
