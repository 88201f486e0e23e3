/*
 * Drives the search bar from outside and checks what it shows and asks for. The provider,
 * presentation and delegate here are recorders: a test opens a bar, sends key events to its line
 * edit, hands items to a collector that the provider kept, and then reads the table, the queries
 * and the delegate's log. Results come only when a test delivers them, so their order and time are
 * under its control. The SearchBarHighlightTest cases need no bar: they check the matcher, the row
 * geometry and the drawn lines, mostly through a recording paint device.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/ScopedLocale.h"
#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/Popups/SearchBarItemCollectorImpl.h"
#include "Tovra/Popups/SearchBarQueryField.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/Popups/SimpleSearchBarPresentation.h"
#include "Tovra/Popups/TwoLineSearchBarPresentation.h"
#include "Tovra/tests/RecordingPaintDevice.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/UI/SimpleSearchBarItem.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovra {
namespace {

class TextItem final : public SearchBarItem {
public:
    explicit TextItem(std::string text) : m_text(std::move(text)) {}
    std::string itemText() const override { return m_text; }

private:
    std::string m_text;
};

class Chip final : public SearchBarPredicate {
public:
    explicit Chip(std::string text) : m_text(std::move(text)) {}
    std::string predicateText() const override { return m_text; }

private:
    std::string m_text;
};

// The number in a text is its row, counted from 0: textItems(3) gives "item 0" to "item 2", and
// textItems(0) an empty list.
std::vector<std::shared_ptr<SearchBarItem>> textItems(int count) {
    std::vector<std::shared_ptr<SearchBarItem>> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::make_shared<TextItem>("item " + std::to_string(i)));
    return items;
}

// Keeps every collector and query; completes to `completion` when it holds one.
class RecordingProvider final : public SearchBarItemProvider {
public:
    // Grows in step with collectors, so collectors[i] belongs to queries[i]. That lets a test
    // answer an old query after a newer one was asked.
    std::vector<std::string> queries;
    std::vector<std::shared_ptr<SearchBarItemCollector>> collectors;
    std::optional<SearchBarQuery> completion;

    void provide(const SearchBarQuery& query,
                 const std::shared_ptr<SearchBarItemCollector>& collector) override {
        queries.push_back(query.text);
        collectors.push_back(collector);
    }
    // An empty result means that there is nothing to complete, and Tab then leaves the text alone.
    std::optional<SearchBarQuery> completedQuery(const SearchBarItem&, const SearchBarQuery&) override {
        return completion;
    }
};

// Plain widgets 24 high; counts what the bar asks.
class CountingPresentation final : public SearchBarPresentation {
public:
    int configures = 0;
    int heights = 0;
    std::vector<std::string> configuredQueries;

    std::unique_ptr<QWidget> makeRowView(const SearchBarItem&) override {
        return std::make_unique<QWidget>();
    }
    // One identifier for all items, so a widget made for one row can serve another.
    std::string viewIdentifier(const SearchBarItem&) override { return "plain"; }
    double rowHeight(const SearchBarItem&) override {
        ++heights;
        // The pixel figures in the tests rest on this height: four rows make a table 96 high.
        return 24;
    }
    void configure(QWidget&, const SearchBarItem&, const SearchBarQuery& query) override {
        ++configures;
        configuredQueries.push_back(query.text);
    }
};

class RecordingDelegate final : public SearchBarDelegate {
public:
    int closed = 0;
    std::vector<std::string> selected;
    std::vector<std::string> chosen;
    // With doNothing the bar stays open after Return, so a test can go on typing in it; with
    // close, Return closes it.
    SearchBarChosenResult answer = SearchBarChosenResult::doNothing;

    void searchBarClosed() override { ++closed; }
    void selectionChanged(const std::shared_ptr<SearchBarItem>& item) override {
        selected.push_back(item->itemText());
    }
    SearchBarChosenResult choose(const std::shared_ptr<SearchBarItem>& item,
                                 const SearchBarQuery& query) override {
        chosen.push_back(item->itemText() + " for " + query.text);
        return answer;
    }
};

class SearchBarTest : public ::testing::Test {
protected:
    // Opens a bar wired to the fixture's three recorders. Without defaults the bar asks the
    // provider at once; with them it shows the given items and asks nothing. The fixture keeps
    // only a weak pointer, so it can close a forgotten bar without holding a closed one alive.
    std::shared_ptr<SearchBarWindowController>
    open(std::optional<SearchBarDefaults> defaults = std::nullopt) {
        SearchBarWindowController::Options options;
        options.title = "Search Test";
        options.provider = provider;
        options.presentation = presentation;
        options.delegate = delegate;
        options.defaults = std::move(defaults);
        auto bar = SearchBarWindowController::open(std::move(options), nullptr);
        m_bars.push_back(bar);
        return bar;
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, so a bar may still be open here. Bars that are
        // already gone fail to lock and are passed over.
        for (const auto& weak : m_bars)
            if (auto bar = weak.lock())
                bar->close();
        // Deliveries still queued by worker threads run now, while the fixture's objects exist,
        // and not in the middle of a later test.
        platform::MainQueue::shared().drain();
        // Closed bars are let go by a posted call.
        QCoreApplication::sendPostedEvents();
    }
    // Keys for the list go to the line edit too: the bar moves through its rows while the
    // insertion point stays in the field.
    static void press(const SearchBarWindowController& bar, Qt::Key key) {
        QTest::keyClick(bar.queryField()->lineEdit(), key);
    }

    // Declared first, so it is built before the other members and destroyed after them; widgets
    // need a living application.
    test::WidgetApplication app;
    std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();
    std::shared_ptr<CountingPresentation> presentation = std::make_shared<CountingPresentation>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

private:
    std::vector<std::weak_ptr<SearchBarWindowController>> m_bars;
};

TEST_F(SearchBarTest, DefaultsShowWithoutAskingTheProvider) {
    // Only an index that names one of the three rows is taken. 3 is one past the last row and 7
    // far past it, so both select nothing, as -1 does.
    const struct {
        int index;
        int selected;
    } cases[] = {{1, 1}, {-1, -1}, {3, -1}, {7, -1}};
    for (const auto& c : cases) {
        auto bar = open(SearchBarDefaults{SearchBarQuery{"it", {}}, textItems(3), c.index});
        EXPECT_EQ(bar->tableView()->selectedRow(), c.selected) << c.index;
        EXPECT_EQ(bar->tableView()->numberOfRows(), 3);
        // The remembered text is selected, so the first key typed replaces it.
        EXPECT_EQ(bar->queryField()->lineEdit()->selectedText(), "it");
        bar->close();
    }
    // Checked after four bars opened with defaults; the bar opened next has none and asks for the
    // empty query.
    EXPECT_TRUE(provider->queries.empty());

    open();
    EXPECT_EQ(provider->queries, std::vector<std::string>{""});
}

TEST_F(SearchBarTest, UpAndDownWrap) {
    // With nothing selected (-1), Down enters at the first row and Up at the last. From row 2 of
    // three Down goes round to 0, and from row 0 Up goes to 2. An empty list has nowhere to go and
    // stays at -1.
    const struct {
        int rows, start;
        Qt::Key key;
        int expected;
    } cases[] = {{3, -1, Qt::Key_Down, 0}, {3, -1, Qt::Key_Up, 2},  {3, 2, Qt::Key_Down, 0},
                 {3, 0, Qt::Key_Up, 2},    {3, 1, Qt::Key_Down, 2}, {0, -1, Qt::Key_Down, -1},
                 {0, -1, Qt::Key_Up, -1}};
    for (const auto& c : cases) {
        auto bar = open(SearchBarDefaults{{}, textItems(c.rows), c.start});
        press(*bar, c.key);
        EXPECT_EQ(bar->tableView()->selectedRow(), c.expected) << c.rows << " " << c.start << " " << c.key;
        bar->close();
    }
}

// Page keys move by the rows shown at once and stop at the ends; Home and End pick the first and last row
// once the insertion point is at that end of the text.
TEST_F(SearchBarTest, PageHomeAndEndPickRows) {
    // Page Down from 58 would pass the end of the 60 rows, so it stops at 59; from no row it picks
    // row 0. In an empty field the insertion point is at both ends at once, so Home and End both
    // pick rows there.
    const struct {
        const char* name;
        int start;
        QString text;
        Qt::Key key;
        int expected;
    } cases[] = {
        {"page down from none", -1, "", Qt::Key_PageDown, 0},
        {"page down stops at the end", 58, "", Qt::Key_PageDown, 59},
        {"page up stops at the start", 1, "", Qt::Key_PageUp, 0},
        {"end of an empty field", 3, "", Qt::Key_End, 59},
        {"home of an empty field", 30, "", Qt::Key_Home, 0},
        {"end with the insertion point at the end", 3, "it", Qt::Key_End, 59},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = open(SearchBarDefaults{{}, textItems(60), c.start});
        bar->queryField()->lineEdit()->setText(c.text);
        // Leaves a bare insertion point after the text, which is where End must find it to pick a
        // row. The new text does not disturb the rows, since the provider only records and
        // delivers nothing.
        bar->queryField()->lineEdit()->deselect();
        bar->queryField()->lineEdit()->end(false);
        press(*bar, c.key);
        EXPECT_EQ(bar->tableView()->selectedRow(), c.expected);
        bar->close();
    }

    // A page is more than one row and less than all of them.
    auto bar = open(SearchBarDefaults{{}, textItems(60), 0});
    press(*bar, Qt::Key_PageDown);
    // Starting from row 0, the row reached equals the length of a page, so the bounds below are
    // bounds on that length.
    const int page = bar->tableView()->selectedRow();
    EXPECT_GT(page, 1);
    EXPECT_LT(page, 59);
    press(*bar, Qt::Key_PageUp);
    EXPECT_EQ(bar->tableView()->selectedRow(), 0);
    // Home with text before the insertion point moves it, and picks no row.
    bar->queryField()->lineEdit()->setText("abc");
    // The insertion point is now at 3, after "abc", so Home still has a way to go within the text.
    bar->queryField()->lineEdit()->end(false);
    press(*bar, Qt::Key_Home);
    EXPECT_EQ(bar->queryField()->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(bar->tableView()->selectedRow(), 0);
    bar->close();
}

TEST_F(SearchBarTest, DeliveriesDriveRowsSpinnerAndTab) {
    auto bar = open();
    ASSERT_EQ(provider->collectors.size(), 1u);
    auto first = provider->collectors[0];
    // Each key asks anew, and opening has asked already, so collectors 0, 1 and 2 stand for "",
    // "a" and "ab".
    QTest::keyClicks(bar->queryField()->lineEdit(), "ab");
    ASSERT_EQ(provider->queries, (std::vector<std::string>{"", "a", "ab"}));

    // The false says that more may follow, so the bar stays busy after both deliveries. A true
    // ends the wait, even when it comes from an older query.
    first->collect(textItems(2), false);
    provider->collectors[2]->collect(textItems(3), false);
    EXPECT_TRUE(bar->isBusy());
    // Three queries and two partial deliveries, yet the spinner was started once and not again for
    // each.
    EXPECT_EQ(bar->busyStarts(), 1);

    // An older query's late result is what the bar shows, and what highlighting and Tab use.
    presentation->configuredQueries.clear();
    provider->collectors[1]->collect(textItems(2), true);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->result().query.text, "a");
    ASSERT_FALSE(presentation->configuredQueries.empty());
    EXPECT_EQ(presentation->configuredQueries.back(), "a");

    press(*bar, Qt::Key_Tab); // nothing selected
    EXPECT_EQ(provider->queries.size(), 3u);
    press(*bar, Qt::Key_Down);
    press(*bar, Qt::Key_Tab); // the provider does not complete
    EXPECT_EQ(provider->queries.size(), 3u);
    EXPECT_EQ(bar->queryField()->lineEdit()->text(), "ab");

    // Now that a row is selected and the provider has a completion, Tab replaces the text, puts
    // the insertion point behind its seven characters and asks for the new text.
    provider->completion = SearchBarQuery{"item 0/", {}};
    press(*bar, Qt::Key_Tab);
    EXPECT_EQ(bar->queryField()->lineEdit()->text(), "item 0/");
    EXPECT_EQ(bar->queryField()->lineEdit()->cursorPosition(), 7);
    EXPECT_EQ(provider->queries, (std::vector<std::string>{"", "a", "ab", "item 0/"}));
    EXPECT_TRUE(bar->queryField()->hasFocus() || bar->queryField()->lineEdit()->isVisible());
}

// Makes new objects on each call, so the same name in two deliveries is two different items. A bar
// that follows a picked item must know it by what it says, not by its address.
std::vector<std::shared_ptr<SearchBarItem>> namedItems(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<SearchBarItem>> items;
    for (const auto& name : names)
        items.push_back(std::make_shared<TextItem>(name));
    return items;
}

// Once the query changes the first row is selected, so that Return chooses the best match; a row the user
// picked stays on its item in later deliveries, wherever that item goes, and none is selected once it has
// gone; no row passes to another item because the list changed under it.
TEST_F(SearchBarTest, TheChosenRowIsTheBestMatchOrTheItemPicked) {
    auto bar = open(SearchBarDefaults{SearchBarQuery{"it", {}}, namedItems({"a", "b", "c"}), 1});
    EXPECT_EQ(bar->tableView()->selectedRow(), 1) << "the remembered row";
    // The remembered "it" is selected, so this key replaces it and the query is "x", not "itx". It
    // is also the first query, as the defaults were shown without asking.
    QTest::keyClicks(bar->queryField()->lineEdit(), "x");
    ASSERT_EQ(provider->queries, std::vector<std::string>{"x"});
    const auto collector = provider->collectors.back();

    struct Step {
        std::string what;
        std::vector<std::string> delivered;
        std::optional<Qt::Key> key;
        int selected;
    };
    // The steps build on each other. Down moves from "d" to "c" at row 1; "c" is then found at row
    // 3, is missing from the next list, which gives -1, and is found again at row 1. The pick thus
    // outlives a delivery that lacks its item.
    const Step steps[] = {
        {"the best match, not the remembered row's place", {"c", "b", "a"}, std::nullopt, 0},
        {"a better match comes in", {"d", "c", "b"}, std::nullopt, 0},
        {"picked with Down", {"d", "c", "b"}, Qt::Key_Down, 1},
        {"the picked item moved down", {"e", "f", "d", "c"}, std::nullopt, 3},
        {"the picked item is gone", {"e", "f", "d"}, std::nullopt, -1},
        {"the picked item is back", {"d", "c"}, std::nullopt, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // All steps use one collector and deliver with false, as partial results of the single
        // query "x". The key is pressed after the delivery, so it acts on the new list.
        collector->collect(namedItems(step.delivered), false);
        if (step.key)
            press(*bar, *step.key);
        EXPECT_EQ(bar->tableView()->selectedRow(), step.selected);
    }
    press(*bar, Qt::Key_Return);
    EXPECT_EQ(delegate->chosen, std::vector<std::string>{"c for x"});

    // Typing again selects the new query's best match.
    QTest::keyClicks(bar->queryField()->lineEdit(), "y");
    // The query is now "xy" and the earlier pick of "c" no longer counts, so row 0 is selected and
    // Return chooses "g".
    provider->collectors.back()->collect(namedItems({"g", "d"}), true);
    EXPECT_EQ(bar->tableView()->selectedRow(), 0);
    press(*bar, Qt::Key_Return);
    EXPECT_EQ(delegate->chosen.back(), "g for xy");
    bar->close();

    // Opened without a chosen row, a delivery for the untouched query selects nothing: a picker whose
    // selection previews (the themes) changes nothing by opening.
    delegate->selected.clear();
    // Has no defaults and nothing typed, unlike the bar above, so the query counts as untouched
    // when the items arrive.
    auto plain = open();
    provider->collectors.back()->collect(textItems(3), true);
    EXPECT_EQ(plain->tableView()->selectedRow(), -1);
    EXPECT_TRUE(delegate->selected.empty());
}

TEST_F(SearchBarTest, SameCountReloadKeepsHeights) {
    auto bar = open();
    provider->collectors[0]->collect(textItems(4), true);
    const int height = bar->tableView()->height();
    // Taken after the first delivery, so that the next check sees only what a reload asks for.
    // Four new items for four old ones must not ask for a single height; two items change the
    // table from 96 to 48.
    const int asked = presentation->heights;
    EXPECT_EQ(height, 4 * 24);
    provider->collectors[0]->collect(textItems(4), true);
    EXPECT_EQ(bar->tableView()->height(), height);
    EXPECT_EQ(presentation->heights, asked);
    provider->collectors[0]->collect(textItems(2), true);
    EXPECT_EQ(bar->tableView()->height(), 2 * 24);
}

TEST_F(SearchBarTest, WorkerDeliveryLandsOnTheMainThreadAndIsDroppedAfterClosing) {
    auto bar = open();
    auto collector = provider->collectors[0];
    // Joining first makes sure that collect() has returned, so the zero rows below mean that the
    // delivery is waiting in the main queue and not that the thread was slow.
    std::thread([&] { collector->collect(textItems(2), true); }).join();
    EXPECT_EQ(bar->tableView()->numberOfRows(), 0);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(bar->tableView()->numberOfRows(), 2);

    std::weak_ptr<SearchBarWindowController> weak = bar;
    bar->close();
    // Gives up the test's own reference. The posted call that holds the closed bar runs next, so
    // from then on nothing should own it.
    bar.reset();
    QCoreApplication::sendPostedEvents();
    // The collector outlives its bar, so a provider that is still working may deliver to a bar
    // that is gone. That delivery must go nowhere.
    std::thread([&] { collector->collect(textItems(5), true); }).join();
    platform::MainQueue::shared().drain();
    // Neither the collector still held here nor the late delivery may keep the bar alive.
    EXPECT_TRUE(weak.expired());
}

TEST_F(SearchBarTest, EveryWayOfClosingTellsTheDelegateOnce) {
    // Covers leaving with Escape, choosing an item when the delegate answers close, and the window
    // losing its activation.
    const std::function<void(SearchBarWindowController&)> closers[] = {
        [](SearchBarWindowController& bar) { press(bar, Qt::Key_Escape); },
        [this](SearchBarWindowController& bar) {
            delegate->answer = SearchBarChosenResult::close;
            press(bar, Qt::Key_Return);
        },
        [](SearchBarWindowController& bar) {
            // Sent by hand, so the test needs no other window to take the activation away.
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(bar.window(), &deactivate);
        },
    };
    for (const auto& closeBar : closers) {
        delegate->closed = 0;
        auto bar = open(SearchBarDefaults{SearchBarQuery{"q", {}}, textItems(2), 0});
        closeBar(*bar);
        // The window may be gone after closing, which counts as closed as well.
        EXPECT_FALSE(bar->window() && bar->window()->isVisible());
        EXPECT_EQ(delegate->closed, 1);
        // The field is emptied after the delegate heard of it.
        EXPECT_TRUE(bar->queryField() == nullptr || bar->queryField()->lineEdit()->text().isEmpty());
        // Closing a closed bar must do nothing, so the count stays at 1.
        bar->close();
        EXPECT_EQ(delegate->closed, 1);
    }
    // Three bars were closed but one Return was pressed, so there is one choice: row 0 under the
    // remembered query "q".
    EXPECT_EQ(delegate->chosen, std::vector<std::string>{"item 0 for q"});
}

TEST_F(SearchBarTest, PlacementFollowsTheMainWindow) {
    // A large and a small main window. The second is also moved off the origin, so a place
    // reckoned without the frame's left and top would show.
    const struct {
        QRect frame;
        double maxTableHeight;
        int width;
    } cases[] = {{QRect(0, 0, 1000, 500), 320, 600}, {QRect(100, 50, 800, 200), 100, 560}};
    for (const auto& c : cases) {
        auto bar = open();
        const int height = bar->window()->height();
        bar->place(c.frame);
        EXPECT_DOUBLE_EQ(bar->maxTableHeight(), c.maxTableHeight);
        EXPECT_EQ(bar->window()->width(), c.width);
        // Centred across the frame: for the second case 100 + (800 - 560) / 2 = 220.
        EXPECT_EQ(bar->window()->x(), c.frame.left() + (c.frame.width() - c.width) / 2);
        // The bottom edge of this empty bar lies 200 below the top of the frame, whatever the
        // bar's height: at 250 for the second case. That height was read before placing.
        EXPECT_EQ(bar->window()->y(), c.frame.top() + 200 - height);
        bar->close();
    }
}

TEST_F(SearchBarTest, QueryFieldChipsAndBackspace) {
    auto bar = open();
    // Opening has asked once already, so later counts are compared with this one and not with
    // zero.
    const auto searches = provider->queries.size();
    // The false sets the query without searching, so the count of queries stays as it was.
    bar->setQuery(
        SearchBarQuery{"  foo\t", {std::make_shared<Chip>("<b>kind</b>"), std::make_shared<Chip>("size")}},
        false);
    EXPECT_EQ(provider->queries.size(), searches);
    // A chip shows its text as typed, never as markup.
    int chips = 0;
    // The label is sought by its literal text: a chip that altered or escaped the markup would not
    // be found, and the count would stay 0.
    for (const QLabel* label : bar->queryField()->findChildren<QLabel*>())
        if (label->text() == "<b>kind</b>") {
            ++chips;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    EXPECT_EQ(chips, 1);
    // The text comes back without the white space around it, "foo" for "  foo" and a tab, while
    // the predicates keep their order.
    SearchBarQuery query = bar->query();
    EXPECT_EQ(query.text, "foo");
    ASSERT_EQ(query.predicates.size(), 2u);
    EXPECT_EQ(query.predicates[1]->predicateText(), "size");

    // At position 0 there is no character to delete, so Backspace takes away a chip. The text
    // stays, and the changed query is asked once.
    bar->queryField()->lineEdit()->setCursorPosition(0);
    press(*bar, Qt::Key_Backspace);
    EXPECT_EQ(bar->query().predicates.size(), 1u);
    EXPECT_EQ(bar->query().text, "foo");
    EXPECT_EQ(provider->queries.size(), searches + 1);

    // Typing never makes a chip.
    QTest::keyClicks(bar->queryField()->lineEdit(), "x y");
    // The one chip left by Backspace, although the typed text holds a space.
    EXPECT_EQ(bar->queryField()->chipCount(), 1);
}

TEST_F(SearchBarTest, AltRedrawsRowsOnPressAndRelease) {
    auto bar = open(SearchBarDefaults{{}, textItems(3), -1});
    // Each step is judged against the one before, and only a change of Alt counts. Shift changes
    // nothing about Alt, the next step presses it, NoModifier releases it, and the last Shift
    // again leaves it as it was.
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool redraws;
    } steps[] = {{Qt::ShiftModifier, false},
                 {Qt::AltModifier, true},
                 {Qt::NoModifier, true},
                 {Qt::ShiftModifier, false}};
    for (const auto& step : steps) {
        const int before = presentation->configures;
        bar->modifiersChanged(step.modifiers);
        EXPECT_EQ(presentation->configures > before, step.redraws) << step.modifiers;
    }
    const int before = presentation->configures;
    QTest::keyPress(bar->queryField()->lineEdit(), Qt::Key_Alt);
    QTest::keyRelease(bar->queryField()->lineEdit(), Qt::Key_Alt);
    // Three rows are configured anew on the press and again on the release, six calls in all. Here
    // real key events take the way that modifiersChanged took above.
    EXPECT_EQ(presentation->configures, before + 2 * 3);
}

TEST_F(SearchBarTest, RowsScrollByTheLeastAmountAndReuseWidgets) {
    auto bar = open();
    bar->place(QRect(0, 0, 1000, 400)); // maxTableHeight 240: ten rows
    provider->collectors[0]->collect(textItems(515), true);
    SearchBarTableView& table = *bar->tableView();
    ASSERT_EQ(table.height(), 240);
    QScrollBar& scroll = *table.verticalScrollBar();

    table.selectRowAndScrollToVisible(20); // below: its bottom at the bottom edge
    // Row 20 ends at 21 * 24 = 504, and the view is 240 high, so the least scroll that shows it
    // whole is 264.
    EXPECT_EQ(scroll.value(), 21 * 24 - 240);
    table.selectRowAndScrollToVisible(15); // visible: no scrolling
    // Row 15 spans 360 to 384, inside the 264 to 504 now in view.
    EXPECT_EQ(scroll.value(), 21 * 24 - 240);
    table.selectRowAndScrollToVisible(3); // above: its top at the top edge
    EXPECT_EQ(scroll.value(), 3 * 24);
    // Neither -1 nor 515, one past the last row, names a row. Both calls must leave the selection
    // and the scroll position alone.
    table.selectRowAndScrollToVisible(-1);
    table.selectRowAndScrollToVisible(515);
    EXPECT_EQ(table.selectedRow(), 3);
    EXPECT_EQ(scroll.value(), 3 * 24);

    // Goes through the list in steps of 7, so nearly all of its length passes through the view.
    for (int row = 0; row < 515; row += 7)
        table.selectRowAndScrollToVisible(row);
    // Ten rows fill the view. A count this close to ten, out of 515 rows, is possible only if
    // widgets that leave the view are used again.
    EXPECT_LE(table.rowViewsMade(), 12);
}

// Carries a fixed hint, so rows that show it lay out a hint beside the title.
class HintedItem final : public SimpleSearchBarItem {
public:
    explicit HintedItem(std::string text) : m_text(std::move(text)) {}
    std::string itemText() const override { return m_text; }
    std::optional<std::string> hint() const override { return "Ctrl+K"; }

private:
    std::string m_text;
};

// Rows show names as the lists do: a look-up row's name and path keep a line feed as its symbol (the
// layout would drop it, naming a third path), and a one-line row's title and hint keep a tab.
TEST(SearchBarHighlightTest, RowsShowNamesWithControlCharactersVisibly) {
    test::WidgetApplication app;
    TwoLineSearchBarPresentation twoLine{TwoLineSearchBarTextAttributes{}};
    const LookUpSearchBarPathItem found(Path::get("/A/ctl\nname"), "ctl\nname", false);
    const auto twoLineRow = twoLine.makeRowView(found);
    twoLine.configure(*twoLineRow, found, {"ctl", {}});
    // The presentation gives out a plain QWidget, so the cast also checks that it made the
    // expected kind of row.
    const auto* shown = dynamic_cast<TwoLineSearchBarRowView*>(twoLineRow.get());
    ASSERT_TRUE(shown);
    // U+240A is the visible symbol for a line feed, as U+2409 below is for a tab.
    EXPECT_EQ(shown->title(), QString::fromUtf8("ctl\u240Aname"));
    EXPECT_EQ(shown->subtitle(), QString::fromUtf8("/A/ctl\u240Aname"));

    SimpleSearchBarPresentation simple{SimpleSearchBarTextAttributes{}};
    const HintedItem item("a\tb");
    const auto simpleRow = simple.makeRowView(item);
    simple.configure(*simpleRow, item, {"b", {}});
    const auto* line = dynamic_cast<SimpleSearchBarRowView*>(simpleRow.get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->title(), QString::fromUtf8("a\u2409b"));
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
public:
    std::map<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // Returning false lets the event go on, so the watched row still paints itself.
        return false;
    }
};

TEST_F(SearchBarTest, ARefillRepaintsTheRowsThatChangedAndNoOthers) {
    SearchBarWindowController::Options options;
    options.provider = provider;
    options.presentation = std::make_shared<SimpleSearchBarPresentation>(makeSearchBarTextAttributes(true));
    // Opened without the fixture's open(), since it needs the real one-line presentation. TearDown
    // does not know this bar, so the test closes it at its end.
    auto bar = SearchBarWindowController::open(std::move(options), nullptr);
    const auto deliver = [&](std::vector<std::string> texts) {
        std::vector<std::shared_ptr<SearchBarItem>> items;
        for (auto& text : texts)
            items.push_back(std::make_shared<HintedItem>(std::move(text)));
        provider->collectors.back()->collect(items, true);
        // Lets pending repaints happen now, so that they are counted for this delivery and not for
        // the next.
        QCoreApplication::processEvents();
    };
    deliver({"alpha", "beta", "gamma"});
    QWidget* viewport = bar->tableView()->viewport();
    auto rows = viewport->findChildren<SimpleSearchBarRowView*>();
    ASSERT_EQ(rows.size(), 3);
    // findChildren promises no order from top to bottom, so the rows are sorted by place; rows[1]
    // is then the second row.
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    PaintCounter counter;
    // Watching begins after the first paint, so only repaints caused by later deliveries are
    // counted.
    for (QWidget* row : rows)
        row->installEventFilter(&counter);

    // The same texts in new item objects: what a row shows decides whether it repaints, not which
    // object it stands for.
    deliver({"alpha", "beta", "gamma"});
    EXPECT_TRUE(counter.paints.empty());
    deliver({"alpha", "delta", "gamma"});
    EXPECT_EQ(rows[1]->title(), "delta");
    // Comparing the whole map also proves that the first and third rows were not painted, as they
    // would have entries. The second keeps its widget, which is refilled and painted once.
    EXPECT_EQ(counter.paints, (std::map<QObject*, int>{{rows[1], 1}}));
    bar->close();
}

TEST_F(SearchBarTest, TheFixedLookPutsItsWhiteTextOnADarkGround) {
    // Without a configuration the bar takes the fixed look, as the themes picker asks for.
    auto bar = open();
    auto* field = bar->queryField()->lineEdit();
    QTest::keyClicks(field, "dark");
    // The grabbed image shows the ground as it is really drawn, which the palette alone would not
    // prove. The sample is taken 5 pixels from the right edge, far from the short text at the
    // left.
    const QImage drawn = field->grab().toImage();
    // Lightness runs from 0 to 255, so below 64 is the darkest quarter and above 192 the lightest.
    EXPECT_LT(drawn.pixelColor(drawn.width() - 5, drawn.height() / 2).lightness(), 64)
        << "the field's ground";
    EXPECT_GT(field->palette().color(QPalette::Text).lightness(), 192);
    EXPECT_LT(bar->window()->palette().color(QPalette::Window).lightness(), 64);
    EXPECT_GT(makeSearchBarTextAttributes(true).title.color.lightness(), 192) << "rows are drawn white";
}

// The empty field's placeholder is drawn in the look's own colour, which reads on the field's ground
// (4.5:1), not in the text colour at half strength.
TEST_F(SearchBarTest, ThePlaceholderKeepsItsOwnReadableColour) {
    auto bar = open();
    auto* field = bar->queryField()->lineEdit();
    ASSERT_TRUE(field->text().isEmpty());
    ASSERT_FALSE(field->placeholderText().isEmpty());
    // A widget may take on its style only when first shown. This forces it now, so the palette
    // read next is the final one.
    field->ensurePolished();
    const QColor placeholder = field->palette().color(QPalette::PlaceholderText);
    EXPECT_EQ(placeholder, QColor(0x9A, 0x9A, 0x9A)) << placeholder.name(QColor::HexArgb).toStdString();
    const QImage drawn = field->grab().toImage();
    const QColor ground = drawn.pixelColor(drawn.width() - 5, drawn.height() / 2);
    // The placeholder is laid over the ground first, since a contrast ratio is defined for opaque
    // colours and a see-through one would read differently.
    EXPECT_GE(contrastRatio(composited(placeholder, ground), ground), 4.5);
}

TEST_F(SearchBarTest, RowSeparatorsAreLinesUnderEachRowOnlyWhenAsked) {
    auto bar = open(SearchBarDefaults{SearchBarQuery{}, textItems(3), -1});
    auto* table = bar->tableView();
    // Grabs the table anew on each call, so the colour belongs to the current setting and not to
    // an earlier image.
    const auto colourAt = [&](int y) { return table->viewport()->grab().toImage().pixelColor(1, y); };
    EXPECT_NE(colourAt(23), QColor(Qt::red));
    table->setRowSeparatorColor(Qt::red);
    // Rows are 24 high, so y 23 is the last line of the first row and y 47 that of the second,
    // while y 12 lies in the middle of a row.
    EXPECT_EQ(colourAt(23), QColor(Qt::red)) << "under the first row";
    EXPECT_EQ(colourAt(47), QColor(Qt::red)) << "under the second row";
    EXPECT_NE(colourAt(12), QColor(Qt::red)) << "not across a row";
    // An invalid colour turns the separators off again.
    table->setRowSeparatorColor(QColor());
    EXPECT_NE(colourAt(23), QColor(Qt::red));
}

TEST(SearchBarHighlightTest, MatchesInUtf16Units) {
    using Ranges = std::vector<HighlightRange>;
    // Ranges are {start, length}. A query found whole is marked in one piece; otherwise its
    // letters are sought in order, so "mtt" marks 0, 5 and 8 of "Move to Trash". Letters found
    // before a miss stay marked, as the "a" of "axz". With U+200B in the title, the mark runs from
    // there to the end and leaves out the "Go" that the query names. The combining accent counts
    // as one unit and the folder emoji as two, so "Files" after it starts at 3.
    const struct {
        QString title, query;
        Ranges expected;
    } cases[] = {
        {"Open File", "file", {{5, 4}}},
        {"Move to Trash", "mtt", {{0, 1}, {5, 1}, {8, 1}}},
        {"abc", "axz", {{0, 1}}},
        {QString("Go to \u200Bhome"), "go", {{6, 5}}},
        {"Open File", "", {}},
        {QString("Cafe\u0301 menu"), "mnu", {{6, 1}, {8, 1}, {9, 1}}},
        {QString::fromUtf8("\xF0\x9F\x93\x81 Files"), "fls", {{3, 1}, {5, 1}, {7, 1}}},
        {QString::fromUtf8("\xF0\x9F\x93\x81 Files"), "files", {{3, 5}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightMatches(c.title, c.query), c.expected)
            << c.title.toStdString() << "/" << c.query.toStdString();
}

// Look-up finds names by their loose fold ("grosse" finds "Größe"); the highlight marks the name's own
// letters that the match covers, whatever the lengths of their folds, in any locale.
TEST(SearchBarHighlightTest, MatchesFoldedNamesOnTheirOwnLetters) {
    // Turkish pairs "i" with the dotted capital and the dotless letter with "I". A match that
    // followed the locale's case rules would give other results here than elsewhere.
    const platform::test::ScopedLocale turkish(platform::test::kTurkishLocale);
    // A default-built QLocale is the current default. It is kept because setDefault acts on the
    // whole process and has to be undone by hand at the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    using Ranges = std::vector<HighlightRange>;
    // Lengths are those of the title, not of the query. "ß" folds to "ss", so the six letters of
    // "grosse" cover the five of "Größe", but seven units when the umlaut is a combining mark of
    // its own. The unpaired surrogate in front of ".txt" is one unit that matches nothing, so the
    // mark starts at 1.
    const struct {
        QString title, query;
        Ranges expected;
    } cases[] = {
        {QString("\u0130stanbul \u0131 i.txt"), "istanbul", {{0, 8}}},
        {QString("\u0130stanbul"), "istanbul", {{0, 8}}},
        {QString("I\u0307stanbul"), "istanbul", {{0, 9}}},
        {QString("Gr\u00F6\u00DFe"), "grosse", {{0, 5}}},
        {QString("Gr\u00F6sse.txt"), "grosse", {{0, 6}}},
        {QString("Gro\u0308sse.txt"), "GROSSE", {{0, 7}}},
        {QString("stra\u00DFe"), "STRASSE", {{0, 6}}},
        {QString("Gr\u00F6\u00DFe"), "gros", {{0, 4}}}, // ends inside the fold of "ß": the "ß" whole
        {QString("dosya_i\u0131_1999.txt"), QString("dosya_i\u0131_1999"), {{0, 13}}},
        {QString("DOSYA_\u0130\u0131_1999.txt"), QString("dosya_i\u0131_1999"), {{0, 13}}},
        {QString("Caf\u00E9.txt"), "cafe", {{0, 4}}},
        {QString::fromUtf8("\xF0\x9F\x93\x81 Gr\u00F6\u00DFe"), "grosse", {{3, 5}}},
        {QString(QChar(0xDCFF)) + ".txt", ".TXT", {{1, 4}}},
        // In order, letter by letter: the two "s" of "ß" mark it once.
        {QString("Gr\u00F6\u00DFe"), QString("g\u00DFe"), {{0, 1}, {3, 1}, {4, 1}}},
        {QString("\u0130zmir \u0130stanbul"), "ims", {{0, 1}, {2, 1}, {7, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(highlightMatches(c.title, c.query), c.expected)
            << c.title.toStdString() << "/" << c.query.toStdString();
    QLocale::setDefault(before);
}

// A look-up row marks the letters of the name as the list shows it.
TEST(SearchBarHighlightTest, LookUpRowsMarkTheMatchedLettersOfTheName) {
    test::WidgetApplication app;
    TwoLineSearchBarPresentation presentation(makeTwoLineSearchBarTextAttributes());
    const LookUpSearchBarPathItem item(Path::get("/names/Gr\u00F6\u00DFe\nneu.txt"),
                                       "Gr\u00F6\u00DFe\nneu.txt", false);
    const auto view = presentation.makeRowView(item);
    // The letters of "euxt" are not together in the name, so they are found one by one: "e" at 4,
    // "u" at 8, "x" at 11, and then the "t" at 12, because the one at 10 comes before the "x". The
    // line feed's symbol holds place 5, which keeps later places unchanged.
    presentation.configure(*view, item, SearchBarQuery{"euxt", {}});
    auto* row = dynamic_cast<TwoLineSearchBarRowView*>(view.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), QString("Gr\u00F6\u00DFe\u240Aneu.txt"));
    EXPECT_EQ(row->highlights(), (std::vector<HighlightRange>{{4, 1}, {8, 1}, {11, 1}, {12, 1}}));
    // The same widget is configured again, so the new marks must replace the old ones and not join
    // them.
    presentation.configure(*view, item, SearchBarQuery{"gr\u00F6sse", {}});
    EXPECT_EQ(row->highlights(), (std::vector<HighlightRange>{{0, 5}}));
}

TEST(SearchBarHighlightTest, RowGeometryLeavesRoomForTheHint) {
    // A margin of 3 on both sides leaves 294 for the title. The baseline centres the capitals,
    // here 10 high, in the row: 10 + (24 - 10) / 2 = 17.
    const auto plain = simpleRowGeometry(300, 24, false, 10, 8);
    EXPECT_DOUBLE_EQ(plain.titleWidth, 300 - 6);
    EXPECT_DOUBLE_EQ(plain.titleX, 3);
    EXPECT_DOUBLE_EQ(plain.titleBaseline, 10 + (24 - 10) / 2.0);
    // The hint's column is 80 wide and starts at 217, so it ends 3 before the edge. The title
    // spans 3 to 214, which leaves a gap of 3 between them.
    const auto hinted = simpleRowGeometry(300, 24, true, 10, 8);
    EXPECT_DOUBLE_EQ(hinted.titleWidth, 300 - 89);
    EXPECT_DOUBLE_EQ(hinted.hintX, 300 - 83);
    EXPECT_DOUBLE_EQ(hinted.hintWidth, 80);
    // A shortcut wider than the column shows whole, the title giving way; never more than half the row.
    const auto wide = simpleRowGeometry(300, 24, true, 10, 8, 101.5);
    // A hint of 101.5 is rounded up to 102, so that its last part is not cut. It starts at 195 to
    // end at 297 as before, and the title shrinks to 189.
    EXPECT_DOUBLE_EQ(wide.hintWidth, 102);
    EXPECT_DOUBLE_EQ(wide.hintX, 300 - 105);
    EXPECT_DOUBLE_EQ(wide.titleWidth, 300 - 111);
    // Half of 300 is the limit, so a hint of 400 gets 150.
    EXPECT_DOUBLE_EQ(simpleRowGeometry(300, 24, true, 10, 8, 400).hintWidth, 150);
}

// What a drawn line shows: its runs joined, the highlighted runs alone, and where it starts.
TEST(SearchBarHighlightTest, LinesFitOrElideKeepingTheirHighlights) {
    test::WidgetApplication app;
    SearchBarTextAttributes plain{QFont(), QColor(Qt::red)};
    plain.font.setPointSizeF(14);
    // The two looks differ in colour as well as weight, so a recorded run can be told by its
    // colour alone.
    SearchBarTextAttributes bold{plain.font, QColor(Qt::blue)};
    bold.font.setBold(true);
    const QFontMetricsF metrics(plain.font);
    // Just wide enough for "Open File", so the longer texts must be elided.
    const double narrow = metrics.horizontalAdvance("Open File");
    const QString ellipsis(QChar(0x2026));
    // An empty shown means that the line is elided, and the expected text is then worked out from
    // the font. Marks on "Open" survive the cut, while those on "more", at 14 to 17, fall in the
    // part cut off and leave nothing highlighted, not even the ellipsis.
    const struct {
        QString text;
        std::vector<HighlightRange> highlights;
        double width;
        bool alignRight;
        Qt::TextElideMode elide;
        QString shown, highlighted;
    } cases[] = {
        {"Open File", {{5, 4}}, 1000, false, Qt::ElideRight, "Open File", "File"},
        {"Open File", {}, 1000, true, Qt::ElideRight, "Open File", ""},
        {"Open File and more", {{0, 4}}, narrow, false, Qt::ElideRight, {}, "Open"},
        {"Open File and more", {{14, 4}}, narrow, false, Qt::ElideRight, {}, ""},
        {"/home/user/Documents/report.pdf", {}, narrow, false, Qt::ElideMiddle, {}, ""},
    };
    for (const auto& c : cases) {
        test::RecordingPaintDevice device(QSize(1200, 40));
        {
            // The painter lives in a scope of its own, so it has finished with the device before
            // the recorded runs are read.
            QPainter painter(&device);
            drawSearchBarLine(painter, c.text, c.highlights, plain, &bold, 10, 20, c.width, c.alignRight,
                              c.elide);
        }
        QString shown, highlighted;
        for (const auto& run : device.texts) {
            shown += run.text;
            if (run.colour == bold.color)
                highlighted += run.text;
        }
        const std::string label = c.text.toStdString() + " in " + std::to_string(c.width);
        EXPECT_EQ(highlighted, c.highlighted) << label;
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown) << label;
        } else {
            EXPECT_EQ(shown, metrics.elidedText(c.text, c.elide, c.width)) << label;
            EXPECT_TRUE(shown.contains(ellipsis)) << label;
        }
        ASSERT_FALSE(device.texts.empty()) << label;
        // The first run starts the line. It lies at the given x of 10, or, when aligned right, at
        // 10 plus the width less the text's own length.
        const double left = device.texts.front().baseline.x();
        if (c.alignRight)
            EXPECT_NEAR(left, 10 + c.width - metrics.horizontalAdvance(c.text), 1) << label;
        else
            EXPECT_NEAR(left, 10, 0.5) << label;
    }
}

// The texts a row view draws in that part of it, joined by colour.
std::map<QRgb, QString> textsDrawn(QWidget& row, const QRect& part) {
    test::RecordingPaintDevice device(row.size());
    // The region limits what the row is asked to paint, as when the list shows only a strip of it.
    row.render(&device, QPoint(), QRegion(part));
    std::map<QRgb, QString> texts;
    for (const auto& run : device.texts)
        texts[run.colour.rgb()] += run.text;
    return texts;
}

// Rows keep their laid-out lines from paint to paint: what they draw follows their content and width, and
// a row partly out of sight draws the lines that reach into sight.
TEST(SearchBarHighlightTest, RowsDrawTheirCurrentLinesAndThoseInSight) {
    test::WidgetApplication app;
    // Title, highlight and subtitle each have their own colour, which serves as the key to their
    // text in the checks below.
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 128, 0);
    TwoLineSearchBarTextAttributes look;
    look.title = {QFont(), QColor(red)};
    look.title.font.setPointSizeF(14);
    look.highlight = {look.title.font, QColor(blue)};
    look.highlight.font.setBold(true);
    look.subtitle = {QFont(), QColor(green)};
    look.subtitle.font.setPointSizeF(12);
    const QFontMetricsF subtitleMetrics(look.subtitle.font);

    TwoLineSearchBarRowView row;
    row.resize(400, 42);
    const QRect whole(0, 0, 400, 42);
    using Texts = std::map<QRgb, QString>;
    row.setContent("report.pdf", {{0, 3}}, "/home/user/report.pdf", look);
    EXPECT_EQ(textsDrawn(row, whole),
              (Texts{{red, "ort.pdf"}, {blue, "rep"}, {green, "/home/user/report.pdf"}}));
    // Another query over the same row.
    row.setContent("report.pdf", {{2, 4}}, "/home/user/report.pdf", look);
    EXPECT_EQ(textsDrawn(row, whole),
              (Texts{{red, "re.pdf"}, {blue, "port"}, {green, "/home/user/report.pdf"}}));
    row.setContent("report.pdf", {{2, 4}}, "/data/report.pdf", look);
    EXPECT_EQ(textsDrawn(row, whole)[green], "/data/report.pdf");

    // Narrower than the path: it is elided in the middle.
    const int narrow = int(subtitleMetrics.horizontalAdvance("/data/report.pdf") / 2) + 6;
    row.resize(narrow, 42);
    const QString elided = textsDrawn(row, QRect(0, 0, narrow, 42))[green];
    EXPECT_EQ(elided, subtitleMetrics.elidedText("/data/report.pdf", Qt::ElideMiddle, narrow - 6));
    EXPECT_TRUE(elided.contains(QChar(0x2026))) << elided.toStdString();
    // Widening the row again must bring back the full path; the elided line may not be kept.
    row.resize(400, 42);
    EXPECT_EQ(textsDrawn(row, whole)[green], "/data/report.pdf");

    // The top edge of a row at the bottom of the list, and the bottom edge of one at the top.
    const Texts top = textsDrawn(row, QRect(0, 0, 400, 2));
    EXPECT_EQ(top.count(red) + top.count(blue), 2u);
    EXPECT_EQ(top.count(green), 0u);
    const Texts bottom = textsDrawn(row, QRect(0, 40, 400, 2));
    EXPECT_EQ(bottom.count(red) + bottom.count(blue), 0u);
    EXPECT_EQ(bottom.count(green), 1u);
}

// A one-line row's hint takes room from its title: a longer hint elides the title further.
TEST(SearchBarHighlightTest, AWiderHintNarrowsTheTitle) {
    test::WidgetApplication app;
    SimpleSearchBarTextAttributes look;
    look.title = {QFont(), QColor(Qt::red)};
    look.title.font.setPointSizeF(14);
    look.highlight = {look.title.font, QColor(Qt::blue)};
    look.hint = {QFont(), QColor(Qt::green)};
    look.hint.font.setPointSizeF(12);
    const QFontMetricsF titleMetrics(look.title.font), hintMetrics(look.hint.font);
    const QString title = "Open the selected files in a new window beside this one";

    SimpleSearchBarRowView row;
    row.resize(400, 24);
    // One row goes from a short hint to a long one and back, so a title laid out for the hint
    // before it would have the wrong length.
    for (const QString hint : {"K", "Ctrl+Shift+Alt+Meta+K", "K"}) {
        row.setContent(title, {}, hint, look);
        // The hint's own width is passed in, so the geometry widens the column for the long hint.
        // "K" fits in the usual 80 and leaves the title 400 - 89 = 311.
        const auto geometry = simpleRowGeometry(400, 24, true, titleMetrics.capHeight(),
                                                hintMetrics.capHeight(), hintMetrics.horizontalAdvance(hint));
        const auto texts = textsDrawn(row, QRect(0, 0, 400, 24));
        // at() throws if nothing was drawn in that colour, so a missing title fails the test
        // instead of comparing as an empty text.
        EXPECT_EQ(texts.at(QColor(Qt::red).rgb()),
                  titleMetrics.elidedText(title, Qt::ElideRight, geometry.titleWidth))
            << hint.toStdString();
        EXPECT_EQ(texts.at(QColor(Qt::green).rgb()), hint);
    }
}

} // namespace
} // namespace tovra
