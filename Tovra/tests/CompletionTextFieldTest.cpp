/*
 * Drives a completion text field with key presses and a scripted completer, then checks the text,
 * the rows listed and how often completions were computed. A table of key sequences covers both
 * computation modes on a fresh field per row. The single tests after it cover what such a row
 * can't express: commands left to the owner, undo, results that come late or for a destroyed
 * field, and the place of the list. The main queue is drained after each key and each released
 * result, so that work posted there has run before anything is checked.
 */
#include "Tovra/Popups/CompletionTextField.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/tests/WidgetApplication.h"

#include <QListWidget>
#include <QTest>
#include <cstddef>
#include <gtest/gtest.h>
#include <map>
#include <new>
#include <ostream>

namespace tovra {
namespace {

// Offers for texts: "s" gives "sub1/" and "sub2/", "o" gives "one", "c" two names that differ in a line
// feed, anything else nothing. Counts the
// computations; held deliveries wait for release().
struct ScriptedCompleter {
    // In each candidate the first text is the one listed and the second the one inserted. The
    // numbers span the typed text, {0, 1} for "s" and {0, 2} for "su", so accepting "sub1/"
    // replaces what was typed instead of adding to it.
    std::vector<CompletionCandidate> offersFor(const std::string& text) const {
        if (text == "s")
            return {{"sub1", "sub1/", {0, 1}}, {"sub2", "sub2/", {0, 1}}};
        if (text == "su")
            return {{"sub1", "sub1/", {0, 2}}, {"sub2", "sub2/", {0, 2}}, {"sum", "sum", {0, 2}}};
        if (text == "o")
            return {{"one", "one", {0, 1}}};
        if (text == "c")
            return {{"ctl\nname", "ctl\nname/", {0, 1}}, {"ctl name", "ctl name/", {0, 1}}};
        return {};
    }
    // The returned function keeps a pointer to this object, so the completer has to outlive every
    // field it is given to.
    Completer completer() {
        return [this](const std::string& text, CompletionDelivery deliver) {
            // Counted before the hold check, so a request that is still held counts as a
            // computation too.
            ++computations;
            if (hold)
                held.emplace_back(text, std::move(deliver));
            else
                deliver(offersFor(text));
        };
    }
    // Answers with the offers for the text the request was made with, whatever the field holds by
    // now. The entry stays in the list, so indexes keep their meaning: 0 is the oldest request. An
    // index beyond the requests made throws.
    void release(std::size_t index) { held.at(index).second(offersFor(held.at(index).first)); }

    int computations = 0;
    bool hold = false;
    std::vector<std::pair<std::string, CompletionDelivery>> held;
};

struct FieldFixture {
    explicit FieldFixture(CompletionComputationMode mode) {
        field.setCompleter(scripted.completer());
        field.setCompletionComputationMode(mode);
        field.resize(300, 30);
        field.show();
        field.setFocus();
    }
    ~FieldFixture() {
        // This runs in the destructor's body, while the field and the application object still
        // exist; the deferred deletions below need both.
        field.closeCompletionList();
        // A closed list lets go of its controller, which then deletes the window: up to three rounds.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Keys: a letter types it, else "Tab", "Return", "Escape", "Up", "Down", "Backspace".
    void press(const std::string& key) {
        // A name found here is sent as that one key; any other string is typed as text, character
        // by character.
        static const std::map<std::string, Qt::Key> named = {
            {"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},
            {"Up", Qt::Key_Up},   {"Down", Qt::Key_Down},     {"Backspace", Qt::Key_Backspace}};
        if (const auto it = named.find(key); it != named.end())
            QTest::keyClick(&field, it->second);
        else
            QTest::keyClicks(&field, QString::fromStdString(key));
        // Without this, a result posted to the main queue would not show until some later key.
        platform::MainQueue::shared().drain();
    }
    // No open list gives an empty vector, which is how the rows of the table below express that
    // the list is closed.
    std::vector<std::string> listed() const {
        std::vector<std::string> rows;
        if (auto* list = field.completionController())
            for (int i = 0; i < list->tableView()->count(); ++i)
                rows.push_back(list->tableView()->item(i)->text().toStdString());
        return rows;
    }

    // The order matters: a widget needs an application object, and the field calls into the
    // completer. Members are destroyed in reverse, so the field goes first and the application
    // last.
    test::WidgetApplication app;
    ScriptedCompleter scripted;
    CompletionTextField field;
};

// One row of the table: the keys pressed in order on a new field, then the text, list and number
// of computations expected after the last key.
struct Sequence {
    const char* name;
    CompletionComputationMode mode;
    std::vector<std::string> keys;
    std::string text;
    std::vector<std::string> listed;
    int computations;
};

// Lets the test framework print a row by its name in failure messages instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& out, const Sequence& sequence) {
    return out << sequence.name;
}

class CompletionSequenceTest : public testing::TestWithParam<Sequence> {};

TEST_P(CompletionSequenceTest, KeysGiveTextListAndComputations) {
    const Sequence& s = GetParam();
    FieldFixture f(s.mode);
    for (const auto& key : s.keys)
        f.press(key);
    EXPECT_EQ(f.field.text().toStdString(), s.text);
    EXPECT_EQ(f.listed(), s.listed);
    EXPECT_EQ(f.scripted.computations, s.computations);
}

using enum CompletionComputationMode;
const std::vector<std::string> sub = {"sub1", "sub2"};

// Some counts need a trace. With tabPress, "s", "Tab", "u" gives 2: the Tab computes for "s", and
// the open list is computed again for "su". With anyChange it is also 2, but "s" computes on being
// typed and the Tab reuses that. DownTwiceTakesTheSecond gives 2 because inserting "sub2/" is
// itself a change, which computes once more; the same kind of insertion with tabPress stays at 1.
INSTANTIATE_TEST_SUITE_P(
    BothModes, CompletionSequenceTest,
    testing::Values(
        Sequence{"TypingAloneComputesNothing", tabPress, {"s"}, "s", {}, 0},
        Sequence{"TabOpensTheList", tabPress, {"s", "Tab"}, "s", sub, 1},
        Sequence{"TabInsertsASingleCandidate", tabPress, {"o", "Tab"}, "one", {}, 1},
        Sequence{"EveryChangeComputesSilently", anyChange, {"s"}, "s", {}, 1},
        Sequence{"TabUsesWhatWasComputed", anyChange, {"s", "Tab"}, "s", sub, 1},
        Sequence{
            "TabAfterEscapeReopensWithoutComputing", tabPress, {"s", "Tab", "Escape", "Tab"}, "s", sub, 1},
        Sequence{"EscapeClosesOnlyTheList", tabPress, {"s", "Tab", "Escape"}, "s", {}, 1},
        Sequence{"TypingRefreshesTheOpenList", tabPress, {"s", "Tab", "u"}, "su", {"sub1", "sub2", "sum"}, 2},
        Sequence{"TypingRefreshesTheOpenListOnAnyChange",
                 anyChange,
                 {"s", "Tab", "u"},
                 "su",
                 {"sub1", "sub2", "sum"},
                 2},
        Sequence{
            "ReturnWithoutASelectedRowKeepsTheList", tabPress, {"s", "Tab", "Return", "Tab"}, "s", sub, 1},
        Sequence{"DownSelectsTheFirstRow", tabPress, {"s", "Tab", "Down", "Return"}, "sub1/", {}, 1},
        Sequence{"UpAtTheFirstRowStays", tabPress, {"s", "Tab", "Down", "Up", "Tab"}, "sub1/", {}, 1},
        Sequence{"DownTwiceTakesTheSecond", anyChange, {"s", "Tab", "Down", "Down", "Tab"}, "sub2/", {}, 2},
        Sequence{"NoCandidatesShowNothing", tabPress, {"x", "Tab"}, "x", {}, 1},
        // A line feed in a name is listed as its symbol: the two rows never read the same.
        Sequence{"AControlCharacterIsListedVisibly",
                 tabPress,
                 {"c", "Tab"},
                 "c",
                 {"ctl\u240Aname", "ctl name"},
                 1}),
    [](const testing::TestParamInfo<Sequence>& info) {
        // The framework accepts only letters, digits and underscores here and wants each name
        // once, so row names must keep to that. The mode is added for reading, as in
        // TabOpensTheList_tabPress.
        return std::string(info.param.name) + (info.param.mode == anyChange ? "_anyChange" : "_tabPress");
    });

TEST(CompletionTextFieldTest, ReturnAndEscapeReachTheOwnerWhenNoListIsOpen) {
    FieldFixture f(tabPress);
    // False means that the field left the command alone, so its owner may act on it. Once the list
    // is open the same command is consumed, even with no row selected, and the list stays.
    EXPECT_FALSE(f.field.handleCommand(EditingCommand::insertNewline));
    EXPECT_FALSE(f.field.handleCommand(EditingCommand::cancelOperation));
    f.press("s");
    f.press("Tab");
    ASSERT_TRUE(f.field.completionController());
    EXPECT_TRUE(f.field.handleCommand(EditingCommand::insertNewline)) << "consumed, though nothing is chosen";
    EXPECT_TRUE(f.field.completionController());
}

TEST(CompletionTextFieldTest, ApplyingIsOneUndoStepForTextAndSelection) {
    FieldFixture f(tabPress);
    f.press("o");
    f.press("Tab");
    ASSERT_EQ(f.field.text(), "one");
    // A single undo has to bring back both the text "o" and the cursor behind it. If the insertion
    // were recorded as several steps, one undo would stop halfway.
    f.field.undo();
    EXPECT_EQ(f.field.text(), "o");
    EXPECT_EQ(f.field.cursorPosition(), 1);
}

TEST(CompletionTextFieldTest, ALateResultOfOlderTextIsDropped) {
    // In this mode each key makes a request, so two are held: index 0 for "s" and index 1 for
    // "su". Releasing 1 first lets the newer result arrive before the older one.
    FieldFixture f(anyChange);
    f.scripted.hold = true;
    f.press("s");
    f.press("u");
    ASSERT_EQ(f.scripted.held.size(), 2u);
    f.scripted.release(1);
    platform::MainQueue::shared().drain();
    ASSERT_TRUE(f.field.candidates());
    EXPECT_EQ(f.field.candidates()->size(), 3u);
    // The result for "s" arrives last: its range would replace part of "su".
    f.scripted.release(0);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(f.field.candidates()->size(), 3u);
    // Results are still held, so this Tab can open a list only from the candidates already kept.
    // Their range {0, 2} replaces all of "su" and gives "sub1/"; the range {0, 1} of the older
    // result would have left "sub1/u".
    f.press("Tab");
    f.press("Down");
    f.press("Return");
    EXPECT_EQ(f.field.text(), "sub1/");
}

// The second field is made where the first one was, so a result that went by address alone would reach it.
TEST(CompletionTextFieldTest, AResultForAGoneFieldIsDropped) {
    test::WidgetApplication app;
    ScriptedCompleter scripted;
    scripted.hold = true;
    // Raw storage lets two fields live at the same address one after the other. Nothing destroys
    // them automatically, so each destructor is called by hand.
    alignas(CompletionTextField) std::byte place[sizeof(CompletionTextField)];
    auto* gone = new (place) CompletionTextField;
    gone->setCompleter(scripted.completer());
    gone->setText("s");
    gone->requestCompletion();
    // The field goes while its request is still held, which leaves a delivery whose target no
    // longer exists.
    gone->~CompletionTextField();

    auto* field = new (place) CompletionTextField;
    field->setCompleter(scripted.completer());
    field->resize(300, 30);
    field->show();
    field->setFocus();
    field->setText("s");
    QTest::keyClick(field, Qt::Key_Tab);
    // Index 0 belongs to the destroyed field and index 1 to the new one. Both were made for the
    // text "s", so comparing texts could not tell them apart either.
    ASSERT_EQ(scripted.held.size(), 2u);

    scripted.release(0);
    platform::MainQueue::shared().drain();
    EXPECT_FALSE(field->completionController()) << "the gone field's result reached the new one";

    scripted.release(1);
    platform::MainQueue::shared().drain();
    ASSERT_TRUE(field->completionController());
    EXPECT_EQ(field->completionController()->tableView()->count(), 2);
    field->closeCompletionList();
    // The closed list is deleted in rounds, as in the fixture, and this has to happen before the
    // field is destroyed below.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    field->~CompletionTextField();
}

TEST(CompletionTextFieldTest, TheListSitsUnderTheFieldAndNeverTakesFocus) {
    FieldFixture f(tabPress);
    f.press("s");
    f.press("Tab");
    auto* list = f.field.completionController();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // The list's corner lies 5 pixels right of and 5 below the field's lower left corner, in
    // screen coordinates.
    EXPECT_EQ(list->pos(), f.field.mapToGlobal(QPoint(0, f.field.height())) + QPoint(5, 5));
    EXPECT_LE(list->height(), CompletionPopupWindowController::maximumHeight);
    EXPECT_GT(list->height(), 0);
    // The end of the editing closes it.
    f.field.clearFocus();
    // Sent by hand as well, because clearFocus() alone sends no such event when the field doesn't
    // hold the focus, as in a window that was not activated.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&f.field, &out);
    EXPECT_FALSE(f.field.completionController());
}

} // namespace
} // namespace tovra
