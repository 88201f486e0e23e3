/*
 * Turns the tab bar's indices into panes and acts on them through the switcher or the window. An
 * index first passes through resolve, which checks it and makes it non-negative, and then through
 * pane, which takes the id of the switcher's item at that place and asks the window's pane manager
 * for it. Switcher and window are held weakly, so either may be gone when a request comes. In the
 * menu entries a null action stands for a separator, from the id list to the built menu.
 */
#include "Tovra/Panes/PaneTabDelegate.h"

#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneManagerImpl.h"
#include "Tovra/Panes/PaneTab.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/PreparedAction.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <QMenu>

namespace tovra {

const std::vector<std::string>& PaneTabDelegate::contextActionIds() {
    static const std::vector<std::string> ids{
        "core.tab.new",          "", "core.tab.close",   "core.tab.close.other", "core.tabs.close.left",
        "core.tabs.close.right", "", "core.path.folder", "core.favorites.add",
    };
    return ids;
}

std::vector<std::shared_ptr<Action>> PaneTabDelegate::contextActions(const ActionRepository& actions) {
    std::vector<std::shared_ptr<Action>> entries;
    for (const auto& id : contextActionIds()) {
        if (id.empty())
            entries.push_back(nullptr);
        else if (auto action = actions.action(id))
            entries.push_back(std::move(action));
    }
    return entries;
}

PaneTabDelegate::PaneTabDelegate(QPointer<ViewSwitcher> tabView, std::weak_ptr<WindowContext> window,
                                 std::vector<std::shared_ptr<Action>> contextActions)
    : m_tabView(std::move(tabView)), m_window(std::move(window)),
      m_contextActions(std::move(contextActions)) {}

// With 4 tabs, -1 resolves to 3 and -4 to 0, while -5 and 4 fall outside and give none. An empty
// switcher accepts no index.
std::optional<int> PaneTabDelegate::resolve(int index) const {
    if (!m_tabView)
        return std::nullopt;
    const int count = m_tabView->count();
    const int resolved = index < 0 ? count + index : index;
    if (resolved < 0 || resolved >= count)
        return std::nullopt;
    return resolved;
}

// Needs an index that resolve has returned: it uses m_tabView and items() without a check of its
// own.
std::shared_ptr<PaneContext> PaneTabDelegate::pane(int index) const {
    const auto window = m_window.lock();
    if (!window || !window->panes())
        return nullptr;
    return (*window->panes())[m_tabView->items()[static_cast<std::size_t>(index)].id];
}

void PaneTabDelegate::selectTab(int index) {
    const auto resolved = resolve(index);
    if (!resolved)
        return;
    // Skipped for the tab already shown, but the focus below is given either way, so selecting
    // that tab still makes its pane active.
    if (m_tabView->current() != *resolved) {
        m_tabView->setCurrent(*resolved);
        m_tabView->update();
    }
    const auto found = pane(*resolved);
    if (!found)
        return;
    const auto window = m_window.lock();
    focusListView(found->view()->listView(), window ? window->nativeWindow() : nullptr);
}

void PaneTabDelegate::reorderTabs(const std::vector<std::shared_ptr<TabBarItem>>& items, int activeIndex) {
    if (!m_tabView)
        return;
    std::vector<ViewSwitcher::Item> reordered;
    for (const auto& item : items) {
        const auto tab = std::dynamic_pointer_cast<PaneTab>(item);
        if (!tab)
            continue;
        const auto& controller = tab->controller();
        reordered.push_back({controller->id(), controller->view()->containerView()});
    }
    const int count = static_cast<int>(reordered.size());
    // With 3 tabs, 5 shows tab 2 and -1 shows tab 0. No tabs is a case of its own because
    // std::clamp must not get an upper bound below the lower one, here -1 and 0.
    const int current = count == 0 ? 0 : std::clamp(activeIndex, 0, count - 1);
    m_tabView->setItems(std::move(reordered), current);
}

void PaneTabDelegate::showTabMenu(int index, const QPoint& windowPosition) {
    const auto resolved = resolve(index);
    if (!resolved)
        return;
    if (const auto found = pane(*resolved))
        popUpTabMenu(found, windowPosition);
}

void PaneTabDelegate::closeTab(int index) {
    const auto resolved = resolve(index);
    if (!resolved)
        return;
    const auto found = pane(*resolved);
    const auto window = m_window.lock();
    if (found && window && window->tabs())
        window->tabs()->close(found);
}

std::unique_ptr<QMenu> PaneTabDelegate::makeTabMenu(const std::shared_ptr<PaneContext>& pane) const {
    const auto folder = pane->model() ? pane->model()->folder() : std::nullopt;
    auto menu = std::make_unique<QMenu>(QString::fromStdString(folder ? folder->path().name() : "Tab"));
    // The same context decides which actions appear and is copied into the chosen one, which
    // therefore runs with what the menu was built for.
    const ActionContext context(pane->windowContext(), pane, nullptr);
    for (const auto& action : m_contextActions) {
        if (!action) {
            MenuAdditions::addSeparatorIfNeeded(*menu);
        } else if (action->isApplicable(context)) {
            MenuAdditions::addItem(*menu, action->name(), QIcon(),
                                   [prepared = PreparedAction{action, context}] {
                                       if (prepared.context.window)
                                           prepared.context.window->run(prepared.action, prepared.context);
                                   });
        }
    }
    return menu;
}

void PaneTabDelegate::popUpTabMenu(const std::shared_ptr<PaneContext>& pane, const QPoint& windowPosition) {
    auto menu = makeTabMenu(pane);
    const auto window = m_window.lock();
    QWidget* top = window ? window->nativeWindow() : nullptr;
    // exec returns after the menu has closed, so a local unique_ptr can own it. Without a window
    // the point is taken as a screen position.
    menu->exec(top ? top->mapToGlobal(windowPosition) : windowPosition);
}

} // namespace tovra
