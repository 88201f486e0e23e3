/*
 * The fakes write what they are asked into public logs and counters, and answer from public fields
 * that a test sets beforehand. Operations without a log are accepted and dropped, and many queries
 * give null or a fixed value, so a caller has to cope with null. FakeWindow hands out the tab and
 * terminal managers it was created with, and actions passed to its run with a context are logged
 * and then applied. No log has a lock: a call from another thread has to be finished before a test
 * reads what it wrote.
 */
#pragma once

// Stand-ins for what a pane reaches outside itself: its window with the terminal area, its view
// controller and status line, terminals and their providers, actions and the action repository.

#include "Tovra/Panes/PaneController.h"
#include "Tovra/Panes/PaneViewController.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/UI/WindowController.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneTerminal.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"
#include "TovraApi/UI/PaneTerminalProvider.h"
#include "TovraApi/UI/StatusTextManager.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/TerminalAction.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovra::test::panes {

// A status line that keeps what it shows; every call is also logged as text.
class RecordingStatusBar final : public StatusTextManager {
public:
    // The texts shown now, by id; log keeps the whole history, including those already removed.
    std::map<std::string, std::shared_ptr<StatusText>> texts;
    std::vector<NotificationMessage> notifications;
    std::vector<std::string> log;
    // Grows together with log: threads[i] is the thread that made the call log[i].
    std::vector<std::thread::id> threads;

    void showNotification(const NotificationMessage& message) override {
        threads.push_back(std::this_thread::get_id());
        notifications.push_back(message);
        log.push_back("notify " + message.id + " " + message.text);
    }
    void addStatusText(const std::shared_ptr<StatusText>& text) override {
        threads.push_back(std::this_thread::get_id());
        // A second text with the same id replaces the first here, while log has both.
        texts[text->id()] = text;
        log.push_back("add " + text->id() + " " + text->text());
    }
    void removeStatusText(const std::string& id) override {
        threads.push_back(std::this_thread::get_id());
        // Erasing an id that is not shown does nothing, but the call is logged all the same.
        texts.erase(id);
        log.push_back("remove " + id);
    }
    // The text shown under id, or "-" when none is.
    std::string text(const std::string& id) const {
        // Asks the kept object for its text at this moment, whereas log holds the text it had when
        // it was added.
        const auto found = texts.find(id);
        return found == texts.end() ? "-" : found->second->text();
    }
};

class FakeViewController final : public PaneViewController {
public:
    RecordingStatusBar bar;
    // Counts calls instead of noting a flag, so a test can tell one reload from two.
    int configurationReloads = 0;
    std::vector<std::int64_t> scrolledTo;
    // The list view the pane gives, none unless set.
    QWidget* list = nullptr;

    QWidget* containerView() const override { return nullptr; }
    QWidget* listView() const override { return list; }
    void scrollToItem(std::int64_t index) override { scrolledTo.push_back(index); }
    std::optional<QRectF> itemRect(std::int64_t index) const override {
        // Rows are 20 high and 100 wide, stacked from 0: index 3 lies between 60 and 80. An index
        // outside the list gets a rectangle too, never an empty answer.
        return QRectF(0, 20.0 * double(index), 100, 20);
    }
    void showMenu(QMenu*) override {}
    StatusTextManager& statusBar() override { return bar; }
    void reloadConfiguration() override { ++configurationReloads; }
    // This and the drawing calls below leave no trace, so their effect cannot be tested through
    // this fake.
    void modelChanged(bool, bool, bool) override {}
    void redrawItems(const std::vector<std::int64_t>&) override {}
    void redrawList() override {}
    void updateQuickSelectIndicator() override {}
    void flashQuickSelectField() override {}
    void showProgress(bool) override {}
    void setHeaderOrdering(const ListOrdering&) override {}
    void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory>) override {}
};

class FakeTerminalManager final : public TerminalManager {
public:
    std::vector<std::string> calls;
    // Filled by hideTerminal alone, so its indexes match those of calls only as long as
    // showTerminal has not been called.
    std::vector<std::thread::id> threads;

    void hideTerminal(bool focusList) override {
        threads.push_back(std::this_thread::get_id());
        calls.push_back(focusList ? "hide focus" : "hide");
    }
    void showTerminal(const std::shared_ptr<PaneTerminal>&) override { calls.push_back("show"); }
};

class FakeTabs final : public TabManager {
public:
    // The answer for whichever pane is asked about; a test changes it to move the pane to the
    // other side.
    TabPosition position = TabPosition::left;

    // Both sides report one tab, active and at index 0, but getTab has no pane to give for it.
    std::int64_t getCount(TabPosition) const override { return 1; }
    std::shared_ptr<PaneContext> getTab(TabPosition, std::int64_t) const override { return nullptr; }
    std::int64_t getActiveTabIndex(TabPosition) const override { return 0; }
    TabPosition getPosition(const PaneContext&) const override { return position; }
    std::int64_t getIndex(const PaneContext&) const override { return 0; }
    // Opens nothing and returns null. An override hides the base's other open functions, so the
    // using declaration below brings them back.
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>&,
                                      const std::shared_ptr<PaneContext>&, const std::optional<std::string>&,
                                      bool, bool, bool) override {
        return nullptr;
    }
    void activate(const std::shared_ptr<PaneContext>&) override {}
    void close(const std::shared_ptr<PaneContext>&) override {}
    using TabManager::open;
};

// Runs actions as the real window does: applies those that are applicable, and logs them; counts main menu
// refreshes; makes no progress dialogs.
class ActionLoggingWindow : public WindowController {
public:
    // The ids of all actions given to run, including those that turned out not to be applicable.
    std::vector<std::string> ran;
    int menuRefreshes = 0;
    // Set by a test to play a closed window; the object and its managers go on answering.
    bool closed = false;

    bool isClosed() const override { return closed; }
    void refreshMainMenu() override { ++menuRefreshes; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    // Without a context there is nothing to apply the action to, so it is only logged.
    void run(const std::shared_ptr<Action>& action) override { ran.push_back(action->id()); }
    void run(const std::shared_ptr<Action>& action, const ActionContext& context) override {
        // Logged before the check, so a refused action can be told from one that never arrived.
        ran.push_back(action->id());
        if (action->isApplicable(context))
            action->apply(context);
    }
    using WindowContext::run;
};

// An action-logging window that logs what its panes ask of it.
class FakeWindow final : public ActionLoggingWindow {
public:
    // Kept by their fake types, so a test reads calls or sets position without a cast; the getters
    // below return the same objects as their interfaces.
    std::shared_ptr<FakeTerminalManager> terminals = std::make_shared<FakeTerminalManager>();
    std::shared_ptr<FakeTabs> tabManager = std::make_shared<FakeTabs>();
    // Null unless a test sets it, and panes() then returns null as well.
    std::shared_ptr<PaneManager> paneManager;
    // One line for each request in the order of arrival, such as "active pane-1".
    std::vector<std::string> requests;

    void setActivePane(const std::shared_ptr<PaneController>& pane) override {
        requests.push_back("active " + pane->id());
    }
    void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) override {
        // Gives "tab pane-1 Title", with " virtual" added for a virtual folder.
        requests.push_back("tab " + pane.id() + " " + title + (isVirtual ? " virtual" : ""));
    }

    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return paneManager; }
    std::shared_ptr<TabManager> tabs() const override { return tabManager; }
    std::shared_ptr<DisposableContainer> disposable() const override { return m_disposable; }
    std::shared_ptr<TerminalManager> terminalManager() const override { return terminals; }

private:
    std::shared_ptr<MutableDisposableContainer> m_disposable = std::make_shared<MutableDisposableContainer>();
};

class FakeTerminal final : public PaneTerminal {
public:
    // Weak, so a pane that owns this terminal and is its delegate does not form a cycle with it.
    std::weak_ptr<PaneTerminalDelegate> delegateRef;
    int configurationReloads = 0;
    int bufferClears = 0;
    int scrollBufferClears = 0;

    std::weak_ptr<PaneTerminalDelegate> delegate() const override { return delegateRef; }
    void setDelegate(std::weak_ptr<PaneTerminalDelegate> delegate) override {
        delegateRef = std::move(delegate);
    }
    QWidget* view() const override { return nullptr; }
    // Never busy, so code that asks before closing a terminal sees nothing running.
    bool hasRunningProcess() const override { return false; }
    void clearBuffer() override { ++bufferClears; }
    void clearScrollBuffer() override { ++scrollBufferClears; }
    void reloadConfiguration() override { ++configurationReloads; }
};

// Answers with its terminal (none when it has none) and counts the requests.
class FakeTerminalProvider final : public PaneTerminalProvider {
public:
    // Null is allowed and makes a provider that refuses each request.
    explicit FakeTerminalProvider(std::shared_ptr<FakeTerminal> terminal) : terminal(std::move(terminal)) {}

    std::shared_ptr<FakeTerminal> terminal;
    std::vector<std::string> requests;

    // Logs the request first, as in "pane-1 /home", so a refusal is counted too. Each request gets
    // the same terminal, not a new one.
    std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>& pane,
                                               const Path& folder) override {
        requests.push_back(pane->id() + " " + folder.rawValue());
        return terminal;
    }
};

// An action that logs its runs into a shared list; isTerminal makes it a terminal action.
template <class Base> class LoggingAction final : public Base {
public:
    // Base decides the kind: LoggingAction<TerminalAction> is a terminal action,
    // LoggingAction<Action> a plain one. The log is held by reference, so it has to be alive
    // whenever the action is applied; several actions can share it and so show their common order.
    LoggingAction(std::string id, std::vector<std::string>& log) : m_id(std::move(id)), m_log(log) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id; }
    // Always true, so whether the action runs depends on its caller alone.
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override {
        // Names the active pane of the context, as in "clear in pane-1", or "-" when there is
        // none.
        m_log.push_back(m_id + " in " + (context.activePane ? context.activePane->id() : "-"));
    }

private:
    std::string m_id;
    std::vector<std::string>& m_log;
};

// Binds hotkeys to actions.
class FakeActionRepository final : public ActionRepository {
public:
    // Searched from the front, so the first of two bindings with the same hotkey wins.
    std::vector<std::pair<Hotkey, std::shared_ptr<Action>>> bindings;

    // Follows the order of the bindings; an action bound to two hotkeys is listed twice.
    std::vector<std::shared_ptr<Action>> actions() const override {
        std::vector<std::shared_ptr<Action>> all;
        for (const auto& [hotkey, action] : bindings)
            all.push_back(action);
        return all;
    }
    std::shared_ptr<Action> action(const std::string& id) const override {
        for (const auto& [hotkey, action] : bindings) {
            if (action->id() == id)
                return action;
        }
        return nullptr;
    }
    // Null when nothing is bound to the hotkey, which is how a caller learns that the key is free.
    std::shared_ptr<Action> action(const Hotkey& hotkey) const override {
        for (const auto& [bound, action] : bindings) {
            if (bound == hotkey)
                return action;
        }
        return nullptr;
    }
    // The way back from an action to its hotkeys is not offered: the answer is empty even for a
    // bound action.
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }
};

// A pane that is a list model and a view, for code that only reads those.
class FakePane final : public PaneContext {
public:
    // Takes both parts as they are; a null one is simply returned as null by its getter.
    FakePane(std::shared_ptr<MutableListModel> model, std::shared_ptr<PaneView> view)
        : m_model(std::move(model)), m_view(std::move(view)) {}

    std::string id() const override { return "pane"; }
    // Belongs to no window, so code given this pane must not need one.
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return m_model; }
    std::shared_ptr<PaneView> view() const override { return m_view; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

private:
    std::shared_ptr<MutableListModel> m_model;
    std::shared_ptr<PaneView> m_view;
};

// A list model that shows a folder and nothing else; loads are only logged.
class FolderModel final : public MutableListModel {
public:
    // Set by the test alone. A load does not change it, so the folder shown stays the same after
    // one.
    std::optional<FileInfo> shown;
    std::vector<std::string> loads;

    std::optional<FileInfo> folderInfo() const override { return shown; }
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>&) override {
        // Only the path is kept and the name to select is dropped. The pointer is dereferenced, so
        // it must not be null.
        loads.push_back(ptr->path().rawValue());
    }
    using MutableListModel::load;
};

} // namespace tovra::test::panes
