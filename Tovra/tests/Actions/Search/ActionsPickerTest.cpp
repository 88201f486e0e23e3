/*
 * Tests the action picker from its ranking up to running the chosen action. The ranking tests call
 * makeActionSearchBarItems directly on a listed repository, with a modifier reader that returns
 * the fixture's held field, so Alt can be down without a keyboard. The window tests open the bar
 * through the registered picker action, type into it and press Return. Choosing takes effect only
 * when the main queue is drained, and the id and query remembered then seed the next picker.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/Actions/Search/ActionsAction.h"
#include "Tovra/Popups/SearchBarQueryField.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/State/LastActionInfo.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionContext.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace tovra {
namespace {

class NamedAction final : public Action {
public:
    NamedAction(std::string id, std::string name, bool inPanel = true)
        : m_id(std::move(id)), m_name(std::move(name)), m_inPanel(inPanel) {}
    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    bool displayInActionsPanel() const override { return m_inPanel; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext&) const override { ++applied; }

    // Mutable because apply() is const; it lets a test tell an action that was chosen from one
    // that ran.
    mutable int applied = 0;

private:
    std::string m_id, m_name;
    bool m_inPanel;
};

// A list of actions with their hotkeys, in registration order.
class ListedActionRepository final : public ActionRepository {
public:
    std::vector<std::shared_ptr<Action>> list;
    std::map<std::string, std::vector<Hotkey>> hotkeys;

    std::vector<std::shared_ptr<Action>> actions() const override { return list; }
    // The first match in registration order wins and an unknown id gives null. openPicker() uses
    // the result unchecked, so "core.actions" has to stay in the list.
    std::shared_ptr<Action> action(const std::string& id) const override {
        for (const auto& action : list)
            if (action->id() == id)
                return action;
        return nullptr;
    }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    // An action without an entry simply has no hotkeys. The lookup goes through find() because
    // operator[] would insert an entry and cannot be used in a const method.
    std::vector<Hotkey> getHotkeys(const Action& action) const override {
        const auto found = hotkeys.find(action.id());
        return found == hotkeys.end() ? std::vector<Hotkey>{} : found->second;
    }
    std::vector<Hotkey> getHotkeys(BaseAction) const override { return {}; }
};

class ActionsPickerTest : public test::StandardStoreFixture {
protected:
    ActionsPickerTest() {
        // "copy name" is listed before "Copy" but ranks after it, so plain registration order
        // cannot pass for a ranking. The names with parentheses give the query "(" something to
        // match.
        for (const auto& [id, name] :
             std::vector<std::pair<std::string, std::string>>{{"core.copy.name", "copy name"},
                                                              {"core.copy", "Copy"},
                                                              {"core.compare", "Compare Paths Yearly"},
                                                              {"core.paste.copy", "Paste Copy"},
                                                              {"core.move", "Move"},
                                                              {"core.unmount", "(Un)mount"},
                                                              {"core.raw", "Open (Raw)"}})
            repository->list.push_back(std::make_shared<NamedAction>(id, name));
        // The picker is listed like the other actions, which is how openPicker() finds it, yet its
        // own results leave it out. Counts in the tests therefore start from the seven actions
        // above.
        repository->list.push_back(std::make_shared<ActionsAction>(
            ActionsAction::Environment{[this] { return repository; }, modifiers}));
        repository->hotkeys["core.copy"] = {*Hotkey::parse("F5"), *Hotkey::parse("Ctrl+C")};
    }
    // The order matters: windows are closed first, then the main queue and the posted Qt events
    // run, so that the bars are released before the base fixture is taken down.
    void TearDown() override {
        for (const auto& controller : TovraWindowController::registeredControllers())
            if (auto* window = controller->window())
                window->close();
        platform::MainQueue::shared().drain();
        // Closed bars are let go by a posted call.
        QCoreApplication::sendPostedEvents();
        test::StandardStoreFixture::TearDown();
    }

    // The texts are asked for after the ranking, so they too depend on what held says at that
    // moment.
    std::vector<std::string> titles(std::string_view query) const {
        std::vector<std::string> result;
        for (const auto& item : makeActionSearchBarItems(query, *repository, modifiers))
            result.push_back(item->itemText());
        return result;
    }
    // Opens the picker as Ctrl+Shift+P does and answers the bar it opened.
    std::shared_ptr<SearchBarWindowController> openPicker() {
        ActionContext context(window, pane, nullptr);
        repository->action("core.actions")->apply(context);
        const auto controllers = TovraWindowController::registeredControllers();
        // The newest controller is taken from the back, so a bar still registered from an earlier
        // call is not returned by mistake. The result is null when nothing is registered or the
        // last controller is of another kind, and callers assert on it.
        return controllers.empty() ? nullptr
                                   : std::dynamic_pointer_cast<SearchBarWindowController>(controllers.back());
    }

    // Declared ahead of the other members, so it is constructed before them and destroyed after
    // them.
    test::WidgetApplication app;
    std::shared_ptr<ListedActionRepository> repository = std::make_shared<ListedActionRepository>();
    // The modifiers the tests pretend are down. The reader below looks here on each call, so a
    // change also reaches items that were made earlier.
    Qt::KeyboardModifiers held = Qt::NoModifier;
    ActionsModifierReader modifiers = [this] { return held; };
    std::shared_ptr<test::panes::FakeWindow> window = std::make_shared<test::panes::FakeWindow>();
    std::shared_ptr<PaneContext> pane = std::make_shared<test::panes::FakePane>(nullptr, nullptr);
};

TEST_F(ActionsPickerTest, RanksPanelActions) {
    using Titles = std::vector<std::string>;
    // The query "copy" shows the order of the passes: "Copy" and "copy name" start with it, "Paste
    // Copy" has it inside, and "Compare Paths Yearly" only has its letters in sequence. For the
    // empty query, "(" sorts before the capitals and the capitals before small letters, which puts
    // "copy name" last.
    const struct {
        const char* query;
        Titles expected;
    } cases[] = {
        // Code-point order, without the picker itself.
        {"", {"(Un)mount", "Compare Paths Yearly", "Copy", "Move", "Open (Raw)", "Paste Copy", "copy name"}},
        {"copy", {"Copy", "copy name", "Paste Copy", "Compare Paths Yearly"}},
        // Not a pattern: prefix and character passes only.
        {"(", {"(Un)mount", "Open (Raw)"}},
        // Typed on the Russian layout: read as "copy".
        {"сщзн", {"Copy", "copy name", "Paste Copy", "Compare Paths Yearly"}},
        // Holds a Latin letter: not read again.
        {"сщзнx", {}},
        {"core.mv", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(c.query), c.expected) << c.query;
}

TEST_F(ActionsPickerTest, HintsAndIdsWhileAltIsHeld) {
    const auto items = makeActionSearchBarItems("Copy", *repository, modifiers);
    ASSERT_FALSE(items.empty());
    // This reference points into items, so the list must stay alive while it is used. A row of
    // another kind makes the cast throw and fails the test.
    const auto& copy = dynamic_cast<const ActionSearchBarItem&>(*items.front());
    // "core.copy" has two hotkeys and the hint shows the first. "copy name" has none, so its hint
    // is empty rather than an empty string.
    EXPECT_EQ(copy.hint(), Hotkey::parse("F5")->description());
    EXPECT_EQ(dynamic_cast<const ActionSearchBarItem&>(*items[1]).hint(), std::nullopt);

    held = Qt::AltModifier;
    // The item was made before Alt went down, so its text has to be put together when it is asked
    // for, not when the list is built.
    EXPECT_EQ(copy.itemText(), "Copy (core.copy)");
    // The character pass sees the ids; the prefix and pattern passes still only names.
    EXPECT_EQ(titles("core.mv"), std::vector<std::string>{"Move (core.move)"});
    // Each of the seven named actions matches through its id. The picker's own id, "core.actions",
    // starts the same way but stays out.
    EXPECT_EQ(titles("core").size(), 7u);
}

// Asking for the modifiers is a round trip to the display server: a ranking asks at most once, however many
// actions there are, and the rows ask anew afterwards.
TEST_F(ActionsPickerTest, ARankingReadsTheModifiersOnce) {
    for (int i = 0; i < 1000; ++i)
        repository->list.push_back(
            std::make_shared<NamedAction>("many." + std::to_string(i), "Many " + std::to_string(i)));
    int reads = 0;
    const ActionsModifierReader counting = [&] {
        ++reads;
        return held;
    };
    const struct {
        const char* query;
        // 1007 is the seven named actions plus the thousand added above. None of the added names
        // contains a "c", so "copy" still finds four.
        std::size_t found;
    } cases[] = {
        {"", 1007},
        {"copy", 4},
        // The character pass over every title.
        {"zzz", 0},
        // Two passes: as typed and again on the Latin layout.
        {"сщзн", 4},
    };
    for (const auto& c : cases) {
        // Reset for each query, since the limit is per ranking. The check is "at most one", so a
        // ranking that needs no modifiers may skip the read.
        reads = 0;
        const auto items = makeActionSearchBarItems(c.query, *repository, counting);
        EXPECT_EQ(items.size(), c.found) << c.query;
        EXPECT_LE(reads, 1) << c.query;
    }

    const auto items = makeActionSearchBarItems("Copy", *repository, counting);
    const auto& copy = dynamic_cast<const ActionSearchBarItem&>(*items.front());
    // Building the list may have read the modifiers already; from here only the two itemText()
    // calls count, one read each.
    reads = 0;
    EXPECT_EQ(copy.itemText(), "Copy");
    held = Qt::AltModifier;
    EXPECT_EQ(copy.itemText(), "Copy (core.copy)");
    EXPECT_EQ(reads, 2);
}

TEST_F(ActionsPickerTest, ChoosingRunsOneTurnLaterAndReopensThere) {
    auto bar = openPicker();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->window()->windowTitle(), "Search Action");
    // No action is remembered yet, so the bar opens with no row selected.
    EXPECT_EQ(bar->tableView()->selectedRow(), -1);
    // Typing selects the best match: Return runs it.
    QTest::keyClicks(bar->queryField()->lineEdit(), "cop");
    EXPECT_EQ(bar->tableView()->selectedRow(), 0);
    QTest::keyClick(bar->queryField()->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(bar->window()->isVisible());
    // The bar has closed, but the action is still waiting in the main queue, and nothing is
    // remembered before it gets its turn.
    EXPECT_TRUE(window->ran.empty());
    EXPECT_EQ(TovraState::lastActionInfo().value(), std::nullopt);

    platform::MainQueue::shared().drain();
    EXPECT_EQ(window->ran, std::vector<std::string>{"core.copy"});
    EXPECT_EQ(TovraState::lastActionInfo().value(), (TovraState::LastActionInfo{"core.copy", "cop"}));

    auto again = openPicker();
    // The first bar is still held here, so the two pointers can differ only if a new controller
    // was made.
    ASSERT_TRUE(again && again != bar);
    // The old query comes back selected, so typing replaces it, while Return at once would choose
    // "Copy" again.
    EXPECT_EQ(again->queryField()->lineEdit()->selectedText(), "cop");
    EXPECT_EQ(again->tableView()->selectedRow(), 0);
    EXPECT_EQ(again->result().items[0]->itemText(), "Copy");
}

TEST_F(ActionsPickerTest, ForgottenActionsAndClosedWindows) {
    // No listed action has this id. The query can still be restored, but there is no row to select
    // for it.
    TovraState::lastActionInfo().setValue(TovraState::LastActionInfo{"core.gone", "co"});
    auto bar = openPicker();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->queryField()->lineEdit()->text(), "co");
    EXPECT_EQ(bar->tableView()->selectedRow(), -1);

    // Selected by hand, because the forgotten action left no selection for Return to act on.
    bar->selectRow(1);
    const auto* chosen = dynamic_cast<const ActionSearchBarItem*>(bar->result().items.at(1).get());
    ASSERT_TRUE(chosen);
    const auto action = std::dynamic_pointer_cast<NamedAction>(chosen->action());
    ASSERT_TRUE(action);
    QTest::keyClick(bar->queryField()->lineEdit(), Qt::Key_Return);
    const std::weak_ptr<test::panes::FakeWindow> gone = window;
    // Drops the window between the choice and its turn in the queue. The check on gone shows that
    // the posted call does not keep the window alive.
    window.reset();
    ASSERT_TRUE(gone.expired());
    platform::MainQueue::shared().drain();
    // Remembered, not run.
    EXPECT_EQ(TovraState::lastActionInfo().value(), (TovraState::LastActionInfo{action->id(), "co"}));
    // The value set at the start had the same query, so only a different id proves that the choice
    // was stored.
    EXPECT_NE(action->id(), "core.gone");
    EXPECT_EQ(action->applied, 0);
}

} // namespace
} // namespace tovra
