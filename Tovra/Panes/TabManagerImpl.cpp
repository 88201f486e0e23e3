/*
 * Opens, closes, activates and looks up the tabs on both sides of a window. Three things have to
 * stay in step: the pane manager, which finds a tab by its id; each side's switcher, which holds
 * the order and the current item; and the tab bars, which are redrawn from these two. Opening goes
 * through insertTab(), and a change of the active pane through setActivePane(), which also moves
 * focus and terminal along. A pane from a caller counts only if holds() recognises it; foreign or
 * closed ones are ignored.
 */
#include "Tovra/Panes/TabManagerImpl.h"

#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Config/TableDefaultConfiguration.h"
#include "Tovra/Config/TableDefaultOrderingConfiguration.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneManagerImpl.h"
#include "Tovra/Panes/PaneTab.h"
#include "Tovra/Panes/PaneTabDelegate.h"
#include "Tovra/Panes/TabBarView.h"
#include "Tovra/Panes/TabBarViewDataSourceImpl.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Panes/ViewSwitcher.h"
#include "Tovra/UI/ReloadConfigurationRecursively.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneView.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QUuid>
#include <cstdlib>

namespace tovra {

namespace {

// A null widget or container counts as outside, so callers can pass a missing focus or terminal
// unchecked.
bool isInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

QWidget* terminalView(const PaneController* pane) {
    const auto terminal = pane ? pane->paneTerminal() : nullptr;
    return terminal ? terminal->view() : nullptr;
}

} // namespace

TabManagerImpl::TabManagerImpl(std::weak_ptr<WindowController> window, std::shared_ptr<PaneManagerImpl> panes,
                               Environment environment)
    : m_window(std::move(window)), m_panes(std::move(panes)), m_environment(std::move(environment)) {}

// The builder keeps the window weakly and locks it for each new pane, so holding a builder does
// not keep the window alive.
TabManagerImpl::PaneBuilder TabManagerImpl::standardPaneBuilder(std::weak_ptr<WindowController> window,
                                                                PaneControllerImpl::Environment environment) {
    PaneBuilder builder;
    builder.make = [window = std::move(window), environment = std::move(environment)](
                       TovraState::PaneState state, const std::shared_ptr<const FilePointer>& pointer,
                       const std::optional<std::string>& nameToSelect) -> std::shared_ptr<PaneController> {
        // The pane only reads the pointer; saved states keep theirs const.
        return PaneControllerImpl::make(std::move(state), window.lock(),
                                        std::const_pointer_cast<FilePointer>(pointer), nameToSelect,
                                        environment);
    };
    builder.saveState = [](const PaneController& pane) {
        // The cast by reference throws for another kind of controller, so saveState goes only with
        // panes that make built.
        return dynamic_cast<const PaneControllerImpl&>(pane).saveState();
    };
    return builder;
}

QWidget* TabManagerImpl::topWidget() const {
    const auto window = m_window.lock();
    return window ? window->nativeWindow() : nullptr;
}

// Draws new ids until one is not held by any tab, since the pane manager finds tabs by id.
std::string TabManagerImpl::freshPaneId() const {
    for (;;) {
        std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        if (!m_panes->tab(id))
            return id;
    }
}

// The state of a tab that does not copy its origin, filled from the configured table defaults.
TovraState::PaneState TabManagerImpl::newPaneState() const {
    const Configuration& configuration = *m_environment.configuration;
    TovraState::PaneState state;
    state.id = freshPaneId();
    state.position = TabPosition::left;
    state.showHiddenFiles = configuration.get(TableDefaultConfiguration::showHiddenFiles());
    state.columns = configuration.get(TableDefaultConfiguration::columns());
    state.orderingColumn = configuration.get(TableDefaultOrderingConfiguration::column());
    state.orderingIsAscending = configuration.get(TableDefaultOrderingConfiguration::isAscending());
    state.orderingShowFoldersOnTop = configuration.get(TableDefaultOrderingConfiguration::showFoldersOnTop());
    state.displayMode = "table";
    state.isTerminalVisible = false;
    return state;
}

// Builds a pane, registers its tab and puts its view into the side's switcher. The pointer must
// not be null and the index must lie between 0 and the number of items. At the tab limit it
// returns null before anything is built, so there is nothing to undo.
std::shared_ptr<PaneController>
TabManagerImpl::insertTab(TovraState::PaneState state, std::shared_ptr<const FilePointer> pointer,
                          const std::optional<std::string>& nameToSelect, TabPosition position,
                          std::int64_t index, bool makeCurrent, bool makeActive, bool applyConfiguration) {
    ViewSwitcher& switcher = m_panes->switcher(position);
    if (getCount(position) >= maximumTabCount)
        return nullptr;
    if (index < 0 || index > switcher.count())
        std::abort(); // the callers insert next to a tab or at the end
    // A state may arrive with no id or with one already in use, and a second tab under the same id
    // could not be told apart.
    if (state.id.empty() || m_panes->tab(state.id))
        state.id = freshPaneId();

    // The state is moved away here; from now on the id is read from the pane.
    const auto pane = m_environment.panes.make(std::move(state), pointer, nameToSelect);
    QWidget* view = pane->view()->containerView();
    if (applyConfiguration) {
        reloadConfigurationRecursively(view);
        pane->reloadConfiguration();
    }
    auto tab = std::make_shared<PaneTab>(pane, *pointer);
    // The callback holds the manager weakly, so a tab does not keep it alive, and looks the side
    // up by id each time it runs.
    tab->setRedraw([weak = weak_from_this(), id = pane->id()] {
        if (const auto self = weak.lock())
            self->redrawTabBar(self->m_panes->position(id));
    });
    // The tab is registered before the switcher lists its id, because tab() resolves the
    // switcher's ids through the pane manager.
    m_panes->addTab(std::move(tab));

    const int at = static_cast<int>(index);
    // Read before the insertion, which shifts the items behind it. With item 2 current and a
    // background tab inserted at 1, the same view is then item 3.
    const int previousCurrent = switcher.current();
    switcher.insertItem(at, pane->id(), view);
    // The first item of a side becomes current whatever makeCurrent says, as there is nothing else
    // to show.
    if (switcher.count() == 1) {
        switcher.setCurrent(0);
        switcher.update();
    } else if (!makeCurrent && at <= previousCurrent) {
        // The current tab moved one place along: it stays current and shown.
        switcher.setCurrent(previousCurrent + 1);
    }
    if (makeCurrent && switcher.current() != at) {
        switcher.setCurrent(at);
        switcher.update();
    }
    redrawTabBar(position);
    // makeActive has no effect without makeCurrent, so a tab opened in the background does not
    // take the focus.
    if (makeCurrent && makeActive) {
        setActivePane(pane);
        focusListView(pane->view()->listView(), topWidget());
    }
    updateTabBarsVisibility();
    return pane;
}

// Does nothing for a null pane, the pane already active, or one this window does not hold. Callers
// that need focus or a redraw in those cases must see to it themselves, as activate() does.
void TabManagerImpl::setActivePane(const std::shared_ptr<PaneController>& pane) {
    if (!pane || m_panes->activeController() == pane)
        return;
    if (!holds(*pane))
        return;
    // Kept before the change because the old pane's list is still needed below.
    const auto previous = m_panes->activeController();
    m_panes->setActiveController(pane);
    // The active pane is the one state the keys, the drawn cursor and the actions follow: the list of the
    // pane that was active stops counting as focused, and keys that went to it go to the new one.
    QWidget* top = topWidget();
    QWidget* focus = top ? top->focusWidget() : nullptr;
    QWidget* previousList = previous ? previous->view()->listView() : nullptr;
    if (auto* list = dynamic_cast<ListView*>(previousList))
        list->setFocused(false);
    // The test for a null focus matters: with no focus and no previous list both pointers are null
    // and would compare equal.
    if (focus && focus == previousList)
        focusListView(pane->view()->listView(), top);
    // Both lists draw their cursor for the new state.
    for (const auto& shown : {previous, pane}) {
        if (QWidget* list = shown ? shown->view()->listView() : nullptr)
            list->update();
    }
    const auto window = m_window.lock();
    const auto terminals = window ? window->terminalManager() : nullptr;
    if (!terminals)
        return;
    // The terminal follows the active pane: its own is shown if it has one switched on, and
    // otherwise the terminal is hidden.
    if (const auto terminal = pane->paneTerminal(); terminal && pane->isTerminalShown())
        terminals->showTerminal(terminal);
    else
        terminals->hideTerminal(false);
}

void TabManagerImpl::updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) {
    // holds() also guarantees that the lookup by id finds a tab.
    if (holds(pane))
        m_panes->tab(pane.id())->setTitle(title, isVirtual);
}

// With three tabs, -1 resolves to 2, the last one, while -4 resolves to -1 and gives null.
std::shared_ptr<PaneTab> TabManagerImpl::tab(TabPosition position, std::int64_t index) const {
    const ViewSwitcher& switcher = m_panes->switcher(position);
    const std::int64_t count = switcher.count();
    const std::int64_t resolved = index < 0 ? count + index : index;
    if (resolved < 0 || resolved >= count)
        return nullptr;
    return m_panes->tab(switcher.items()[static_cast<std::size_t>(resolved)].id);
}

// A bar appears from two tabs on, or at all times when so configured. Both sides are checked on
// each call, so this must run after the switcher's count has changed.
void TabManagerImpl::updateTabBarsVisibility() {
    const bool always = m_environment.configuration->get(BehaviorConfiguration::alwaysShowTabBar());
    for (const TabPosition position : {TabPosition::left, TabPosition::right}) {
        if (TabBarView* bar = m_panes->tabBar(position))
            bar->setVisible(always || getCount(position) >= 2);
    }
}

void TabManagerImpl::redrawTabBar(TabPosition position) {
    if (TabBarView* bar = m_panes->tabBar(position); bar && bar->isVisible())
        bar->update();
}

void TabManagerImpl::attachTabBars(const ActionRepository& actions) {
    for (const TabPosition position : {TabPosition::left, TabPosition::right}) {
        if (TabBarView* bar = m_panes->tabBar(position))
            attachTabBar(position, *bar, actions);
    }
}

// Needs the manager to be owned by a shared_ptr already, since the data source takes a strong
// reference to it. The switcher is passed weakly and may go before the bar does.
void TabManagerImpl::attachTabBar(TabPosition position, TabBarView& bar, const ActionRepository& actions) {
    m_panes->setTabBar(position, &bar);
    QPointer<ViewSwitcher> switcher = &m_panes->switcher(position);
    bar.setDataSource(std::make_shared<TabBarViewDataSourceImpl>(shared_from_this(), position, switcher));
    bar.setDelegate(
        std::make_shared<PaneTabDelegate>(switcher, m_window, PaneTabDelegate::contextActions(actions)));
}

// A closed window has no tabs left, whatever its widgets still show.
std::int64_t TabManagerImpl::getCount(TabPosition position) const {
    return m_panes->isDisposed() ? 0 : m_panes->switcher(position).count();
}

// The checked form of tab() for callers that may still ask after the window has closed.
std::shared_ptr<PaneContext> TabManagerImpl::getTab(TabPosition position, std::int64_t index) const {
    if (m_panes->isDisposed())
        return nullptr;
    const auto found = tab(position, index);
    return found ? found->controller() : nullptr;
}

std::int64_t TabManagerImpl::getActiveTabIndex(TabPosition position) const {
    return m_panes->isDisposed() ? -1 : m_panes->switcher(position).current();
}

TabPosition TabManagerImpl::getPosition(const PaneContext& pane) const {
    return m_panes->position(pane.id());
}

std::int64_t TabManagerImpl::getIndex(const PaneContext& pane) const {
    if (!holds(pane))
        return -1;
    const auto index = m_panes->switcher(getPosition(pane)).index(pane.id());
    return index ? *index : -1;
}

// Opens a tab directly to the right of the origin, on the same side. Returns null for a null
// pointer, an origin this window does not hold, or a full side; only the last is reported, as a
// notification in the origin pane.
std::shared_ptr<PaneContext> TabManagerImpl::open(const std::shared_ptr<FilePointer>& ptr,
                                                  const std::shared_ptr<PaneContext>& origin,
                                                  const std::optional<std::string>& nameToSelect,
                                                  bool copyOrigin, bool makeCurrent, bool makeActive) {
    if (!ptr)
        return nullptr;
    const auto originPane = heldController(origin);
    if (!originPane)
        return nullptr;
    TovraState::PaneState state;
    if (copyOrigin) {
        state = m_environment.panes.saveState(*originPane);
        // The saved state describes the origin, which stays open, so the copy needs an id of its
        // own.
        state.id = freshPaneId();
    } else {
        state = newPaneState();
    }
    const TabPosition position = getPosition(*originPane);
    const std::int64_t index = getIndex(*originPane) + 1;
    auto pane =
        insertTab(std::move(state), ptr, nameToSelect, position, index, makeCurrent, makeActive, true);
    if (!pane) {
        originPane->view()->showNotification(NotificationMessage(tabLimitMessageId, "Tab limit exceeded.",
                                                                 NotificationMessage::Duration::short_));
        return nullptr;
    }
    return pane;
}

// Compares the object as well as the id, so a different pane that merely carries the same id is
// not accepted.
bool TabManagerImpl::holds(const PaneContext& pane) const {
    const auto tab = m_panes->tab(pane.id());
    return tab && tab->controller().get() == &pane;
}

// Null for a null pane, for a context that is no PaneController, and for a pane not held here.
std::shared_ptr<PaneController>
TabManagerImpl::heldController(const std::shared_ptr<PaneContext>& pane) const {
    auto controller = std::dynamic_pointer_cast<PaneController>(pane);
    return controller && holds(*controller) ? controller : nullptr;
}

// Makes the pane active and current, and hands the focus to its list or terminal to match where
// the focus was before. Focus that was somewhere else, such as in another field of the window,
// stays there.
void TabManagerImpl::activate(const std::shared_ptr<PaneContext>& pane) {
    const auto target = heldController(pane);
    if (!target)
        return;
    const TabPosition position = getPosition(*target);
    ViewSwitcher& switcher = m_panes->switcher(position);
    const auto index = switcher.index(target->id());
    if (!index)
        return;

    // All of this is read before setActivePane(), which changes the active pane and may move the
    // focus.
    QWidget* top = topWidget();
    QWidget* focus = top ? top->focusWidget() : nullptr;
    const auto active = m_panes->activeController();
    QWidget* activeTerminal = terminalView(active.get());
    QWidget* activeList = active ? active->view()->listView() : nullptr;
    const bool activeHasTerminal = active && active->paneTerminal();
    const bool focusInTerminal = isInside(focus, activeTerminal);
    // The terminal takes the focus if the target shows one and the focus was in the old terminal,
    // or if nothing had it and the old pane has no terminal.
    const bool terminalFocus =
        target->isTerminalShown() && (focusInTerminal || (!activeHasTerminal && !focus));
    // The list takes over from the old list, and also from a terminal when the target shows none.
    // For example, leaving a focused terminal for a pane without one sends the keys to that pane's
    // list.
    const bool listFocus = isInside(focus, activeList) || (focusInTerminal && !terminalFocus) ||
                           (!focus && !terminalFocus && !activeHasTerminal);

    setActivePane(target);
    if (switcher.current() != *index) {
        switcher.setCurrent(*index);
        switcher.update();
    }
    // setActivePane() moves the focus only if the pane changed and the old list itself had it;
    // this covers the other cases, such as focus in a child of the list.
    if (listFocus && target->view()->listView()) {
        focusListView(target->view()->listView(), top);
    } else if (terminalFocus && target->paneTerminal()) {
        if (QWidget* view = terminalView(target.get()))
            view->setFocus(Qt::OtherFocusReason);
    }
    // Needed when the pane was active already, because setActivePane() then returns before
    // redrawing any list.
    if (QWidget* list = target->view()->listView())
        list->update();
    redrawTabBar(position);
}

bool TabManagerImpl::confirmClosingTerminal() {
    auto alert =
        Alerts::make(QMessageBox::Warning, QStringLiteral("Are you sure you want to close the tab?"),
                     QStringLiteral("The current tab owns a terminal.\nIf you close the tab, the "
                                    "terminal process will be shut down."),
                     AlertButtonSet::custom2(QStringLiteral("Close Terminal"), QStringLiteral("Cancel")));
    // An environment that supplies runAlert answers in place of the dialog. Either way only result
    // 0 lets the tab close.
    if (m_environment.runAlert)
        return m_environment.runAlert(*alert) == 0;
    return Alerts::run(*alert) == 0;
}

// Closes a tab and shows a neighbour. The only tab of a side is not removed; the window is asked
// to close instead. A running terminal process needs consent first, and refusing leaves everything
// as it was.
void TabManagerImpl::close(const std::shared_ptr<PaneContext>& pane) {
    const auto target = heldController(pane);
    if (!target)
        return;
    // Taken while the tab is still registered, since the side is looked up by id.
    const TabPosition position = getPosition(*target);
    ViewSwitcher& switcher = m_panes->switcher(position);
    const auto index = switcher.index(target->id());
    if (!index)
        return;
    if (switcher.count() < 2) {
        // The window asks once about every running terminal it would end, this one included.
        if (QWidget* top = topWidget())
            top->close();
        return;
    }
    if (const auto terminal = target->paneTerminal(); terminal && terminal->hasRunningProcess()) {
        if (!confirmClosingTerminal())
            return;
    }

    switcher.removeItem(*index);
    updateTabBarsVisibility();
    redrawTabBar(position);
    const auto removed = m_panes->removeTab(target->id());

    // The tab that slid into the freed place is shown, or the last one if the end was closed. In A
    // B C, closing B at 1 shows C, now at 1; closing C at 2 leaves two tabs and shows B at 1.
    const int current = *index < switcher.count() ? *index : switcher.count() - 1;
    if (switcher.current() != current) {
        switcher.setCurrent(current);
        switcher.update();
    }
    // At least one item is left, because a side with fewer than two returned above.
    const auto shown = m_panes->tab(switcher.items()[static_cast<std::size_t>(current)].id);
    if (!shown)
        return;
    // The list's focus makes its pane active only where focus events arrive; the window must not keep a
    // closed pane active meanwhile.
    if (m_panes->activeController() == target)
        setActivePane(shown->controller());
    // Runs even when another pane was active, so the keys go to the tab now shown.
    focusListView(shown->controller()->view()->listView(), topWidget());
}

} // namespace tovra
