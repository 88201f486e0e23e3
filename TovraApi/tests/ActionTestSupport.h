#pragma once

#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/Geometry.h"
#include "Ostrel/values/LuaOptionSet.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovra::test {

// A list model in memory with the real Lua members: a folder, rows, a cursor and a selection. The go-up row
// is never selected.
class FakeListModel final : public MutableListModel {
public:
    using MutableListModel::deselect;
    using MutableListModel::select;

    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    void setCurrentIndex(std::int64_t index) override { cursor = index; }
    std::int64_t selectedCount() const override { return std::int64_t(selected.size()); }
    std::vector<std::int64_t> selectedIndices() const override { return {selected.begin(), selected.end()}; }
    bool isSelected(std::int64_t index) const override { return selected.contains(index); }
    void select(ostrel::IntRange range) override;
    void deselect(ostrel::IntRange range) override;
    void setSelectedIndices(const std::vector<std::int64_t>& indices) override;

    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    std::int64_t cursor = -1;
    std::set<std::int64_t> selected;
};

// A view without widgets that records its status line.
class FakePaneView final : public PaneView {
public:
    QWidget* containerView() const override { return nullptr; }
    QWidget* listView() const override { return nullptr; }
    void ensureCurrentItemVisible() override { ++scrolls; }
    std::optional<ostrel::Rect> currentItemRect() const override { return rect; }
    void popUpMenu(QMenu* menu) override { poppedMenus.push_back(menu); }
    void showNotification(const NotificationMessage& message) override { notifications.push_back(message); }
    void addStatusText(const std::shared_ptr<StatusText>& text) override { statusTexts.push_back(text); }
    void removeStatusText(const std::string& id) override { removedIds.push_back(id); }

    std::vector<NotificationMessage> notifications;
    std::vector<std::shared_ptr<StatusText>> statusTexts;
    std::vector<std::string> removedIds;
    std::optional<ostrel::Rect> rect;
    int scrolls = 0;
    // Not owned: a test deletes the menus it looks at.
    std::vector<QMenu*> poppedMenus;
};

class FakePane final : public PaneContext {
public:
    explicit FakePane(std::string id) : m_id(std::move(id)) {}

    std::string id() const override { return m_id; }
    // None once the window has closed, as the application's panes.
    std::shared_ptr<WindowContext> windowContext() const override {
        auto context = window.lock();
        return context && !context->isClosed() ? context : nullptr;
    }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return disposables; }

    std::weak_ptr<WindowContext> window;
    std::shared_ptr<FakeListModel> list = std::make_shared<FakeListModel>();
    std::shared_ptr<FakePaneView> paneView = std::make_shared<FakePaneView>();
    std::shared_ptr<MutableDisposableContainer> disposables = std::make_shared<MutableDisposableContainer>();

private:
    std::string m_id;
};

// The active and inactive pane, and panes of other tabs.
class FakePaneManager final : public PaneManager {
public:
    std::shared_ptr<PaneContext> activePane() const override { return active; }
    std::shared_ptr<PaneContext> inactivePane() const override { return inactive; }
    std::shared_ptr<PaneContext> operator[](const std::string& id) const override;
    void forEachPane(const PaneVisitor& visit) const override;
    void swapPanes() override { std::swap(active, inactive); }

    std::shared_ptr<PaneContext> active;
    std::shared_ptr<PaneContext> inactive;
    std::vector<std::shared_ptr<PaneContext>> others;
};

// The tabs of both sides as lists; the current tab of each side by index (-1: none).
class FakeTabManager final : public TabManager {
public:
    using TabManager::open;

    std::int64_t getCount(TabPosition position) const override { return std::int64_t(side(position).size()); }
    std::shared_ptr<PaneContext> getTab(TabPosition position, std::int64_t index) const override;
    std::int64_t getActiveTabIndex(TabPosition position) const override {
        return current[position == TabPosition::left ? 0 : 1];
    }
    TabPosition getPosition(const PaneContext& pane) const override;
    std::int64_t getIndex(const PaneContext& pane) const override;
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                      const std::shared_ptr<PaneContext>& origin,
                                      const std::optional<std::string>& nameToSelect, bool inheritState,
                                      bool makeCurrent, bool makeActive) override;
    void activate(const std::shared_ptr<PaneContext>& pane) override { activated.push_back(pane->id()); }
    void close(const std::shared_ptr<PaneContext>& pane) override { closed.push_back(pane->id()); }

    const std::vector<std::shared_ptr<PaneContext>>& side(TabPosition position) const {
        return sides[position == TabPosition::left ? 0 : 1];
    }

    std::vector<std::shared_ptr<PaneContext>> sides[2];
    std::int64_t current[2] = {-1, -1};
    std::vector<std::string> activated;
    std::vector<std::string> closed;
    // What open() was asked for, by the origin's id: "origin|name|inherit,current,active".
    std::vector<std::string> opened;
    // The path of each pointer open() was given.
    std::vector<std::string> openedPaths;
    // What open() answers: null stands for a full side.
    std::shared_ptr<PaneContext> answer;
};

// A window that runs actions as the application does: an inapplicable action is reported, an applicable one
// applied unless the veto says no.
class FakeWindow final : public WindowContext {
public:
    using WindowContext::run;

    static std::shared_ptr<FakeWindow> make();

    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return manager; }
    std::shared_ptr<TabManager> tabs() const override { return tabManager; }
    std::shared_ptr<DisposableContainer> disposable() const override { return disposables; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>& action) override;
    void run(const std::shared_ptr<Action>& action, const ActionContext& context) override;
    bool isClosed() const override { return closed; }

    std::shared_ptr<FakePaneManager> manager = std::make_shared<FakePaneManager>();
    std::shared_ptr<FakeTabManager> tabManager = std::make_shared<FakeTabManager>();
    std::shared_ptr<MutableDisposableContainer> disposables = std::make_shared<MutableDisposableContainer>();
    std::vector<std::string> reports;
    // Counted, not kept: a kept context would hold the window itself.
    int runs = 0;
    bool veto = false;
    bool closed = false;
};

// An action whose applicability is set by the test; it records how it was applied.
class TestAction final : public Action {
public:
    struct Record {
        int applied = 0;
        std::vector<ActionContext> contexts;
    };

    TestAction(std::string id, std::string name, bool applicable = true)
        : m_id(std::move(id)), m_name(std::move(name)), m_applicable(applicable) {}

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    bool isApplicable(const ActionContext&) const override { return m_applicable; }
    void apply(const ActionContext& context) const override {
        ++record->applied;
        record->contexts.push_back(context);
    }

    std::shared_ptr<Record> record = std::make_shared<Record>();

private:
    std::string m_id;
    std::string m_name;
    bool m_applicable;
};

// A window with two panes, "left" active and "right" inactive. Its tab manager starts empty: tabs would
// keep the panes alive, and some tests let them go.
struct TwoPaneWindow {
    TwoPaneWindow();
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window, left, right, args);
    }

    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<FakePane> left;
    std::shared_ptr<FakePane> right;
};

// Runs code in a protected call; the error message (without traceback) or nothing, and the results.
struct LuaOutcome {
    std::vector<ostrel::AnyLuaValue> values;
    std::optional<std::string> error;
};
LuaOutcome runLua(ostrel::LuaVirtualMachine& vm, const std::string& code);

} // namespace tovra::test
