/*
 * Drives input sheets through real Qt events and checks the text, selection, focus and lifetime
 * that result. Most tests build a fixture that opens a sheet over a parent window, act on its
 * field or buttons, then look at the field, the recorded paths or the active window. Completion
 * and focus changes arrive later than the key that causes them, so the tests poll with a time
 * limit before they check. Widgets released through deferred deletion go away when the posted
 * delete events are sent by hand, which the fixtures do as they end.
 */
#include "Tovra/Popups/InputBox.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Popups/PathInputBox.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace std::chrono_literals;

namespace tovra {
namespace {

using test::TestFileSystem;

// No event loop runs between the steps of a test, so objects handed to deleteLater() would linger.
// The null receiver makes this cover the pending deletes of all objects in the thread.
void endPendingDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct PathBoxFixture {
    PathBoxFixture() {
        fileSystem->addFolder("/def/sub1");
        fileSystem->addFolder("/def/sub2");
        fileSystem->addFolder("/def/only");
        fileSystem->addFolder("/cur");
        parent.resize(600, 400);
        parent.show();
        // The selection callback returns 0 and the text length, so the whole initial path starts
        // out selected. The last callback records each path before it answers, so "/refuse" is
        // recorded too although its false answer keeps the sheet open.
        box = makePathInputBox(
            fileSystem->file("/def"), fileSystem->file("/cur"), "Copy", "Target", "Copy",
            [](const QString& text) { return std::pair<int, int>(0, int(text.size())); },
            [this](const File& file) {
                accepted.push_back(file.path().rawValue());
                return file.path().rawValue() != "/refuse";
            });
        box->beginSheet(&parent);
    }
    ~PathBoxFixture() {
        // A test may have reset the box already to check its lifetime.
        if (box)
            box->close();
        endPendingDeletes();
    }

    // An ended sheet has no window, so the pointer is checked before its visibility.
    bool isShown() const { return box->window() && box->window()->isVisible(); }

    // Declared first because widgets need a living application: members are built in this order
    // and destroyed in reverse.
    test::WidgetApplication app;
    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
    QWidget parent;
    std::shared_ptr<InputBox> box;
    std::vector<std::string> accepted;
};

TEST(InputBoxTest, DefaultSelectionCoversWholeCharacters) {
    test::WidgetApplication app;
    QWidget parent;
    // The text has 8 UTF-16 units but 6 visible characters: the accent is a unit of its own and
    // the emoji takes two. A selection counted in visible characters would stop short of the end.
    const QString value = QString::fromUtf8("Cafe\u0301 \U0001F600");
    auto box = InputBox::make("Rename", "New name", "Rename", "Cancel", value);
    box->beginSheet(&parent);
    EXPECT_EQ(box->textView()->text(), value);
    // The parent is never shown here, so focus is delivered by hand instead of waiting for the
    // window system.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(box->textView(), &in);
    EXPECT_EQ(box->textView()->selectedText(), value);
    EXPECT_EQ(box->okButton()->text(), "Rename");
    EXPECT_EQ(box->messageView()->text(), "New name");
    EXPECT_FALSE(box->progressBar()->isVisibleTo(box->window()));

    box->close();

    // A selection that breaks the rules is not applied.
    auto broken = InputBox::make("Rename", "New name", "Rename", "Cancel", value);
    // The pair is a start and an end, so 3 and 1 run backwards. Read as start and length they
    // would select one character, which is the result ruled out below.
    broken->selectionHandler = [](const QString&) { return std::pair<int, int>(3, 1); };
    broken->beginSheet(&parent);
    QApplication::sendEvent(broken->textView(), &in);
    EXPECT_NE(broken->textView()->selectionLength(), 1);
    broken->close();
    endPendingDeletes();
}

// The selection is made once, as the sheet opens: the focus coming back later (from the completion menu,
// from another window) leaves the typed text and the caret alone.
TEST(InputBoxTest, FocusComingBackKeepsWhatWasTyped) {
    PathBoxFixture f;
    // Typing and focus checks need the sheet to be really active, which the window system grants
    // with a delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.box->window(), platform::test::waitLimitMs));
    auto* field = f.box->textView();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, platform::test::waitLimitMs));
    EXPECT_EQ(field->selectedText(), "/def");
    // Typing replaces the selected "/def". Had the selection been missing, the field would hold
    // the old path with "su" added.
    QTest::keyClicks(field, "su");
    ASSERT_EQ(field->text(), "su");

    // Tab lists sub1 and sub2; Escape closes the menu and the field has the keyboard again.
    QTest::keyClick(field, Qt::Key_Tab);
    SmartMenu* menu = nullptr;
    // The offers come through the main queue, so the menu does not exist yet when keyClick
    // returns. The condition also stores the menu it finds for the steps below.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil(
        [&] { return (menu = field->findChild<SmartMenu*>()) && menu->isVisible(); },
        platform::test::waitLimit));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, platform::test::waitLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, platform::test::waitLimitMs));
    // "sub1" results if the caret still stands after "su" with nothing selected. A second
    // select-all would have left just "b1".
    QTest::keyClicks(field, "b1");
    EXPECT_EQ(field->text(), "sub1");

    for (const auto reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        SCOPED_TRACE(int(reason));
        // Position 2 lies in the middle of "sub1", so both a new selection and a caret sent to
        // either end would show.
        field->setCursorPosition(2);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(field, &in);
        EXPECT_FALSE(field->hasSelectedText());
        EXPECT_EQ(field->cursorPosition(), 2);
    }
}

struct OkCase {
    // UTF-8 text put into the field before OK is pressed.
    const char* text;
    std::vector<std::string> accepted; // what accept() saw
    bool staysOpen;
};

TEST(InputBoxTest, PathPromptResolvesTypedTexts) {
    const std::string home = Path::userHome().rawValue();
    const std::vector<OkCase> cases = {
        {"", {}, true},
        {"file:///a/My%20Dir", {"/a/My Dir"}, false},
        {"file://localhost/x", {"/x"}, false},
        {"file://a b", {"/cur/a b"}, false},
        {"jar://name!/", {"/cur/name"}, false},
        {"jar://name", {"/cur/jar:/name"}, false},
        {"~", {home}, false},
        {"~/x", {home + "/x"}, false},
        {"/abs/y", {"/abs/y"}, false},
        {"rel", {"/cur/rel"}, false},
        {"/refuse", {"/refuse"}, true},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new fixture for each case starts with an empty record and an open sheet.
        PathBoxFixture f;
        f.box->textView()->setText(QString::fromUtf8(c.text));
        f.box->onOkPressedAction();
        EXPECT_EQ(f.accepted, c.accepted);
        EXPECT_EQ(f.isShown(), c.staysOpen);
        if (c.staysOpen) {
            // A refused text stays in the field so that the user can correct it.
            EXPECT_EQ(f.box->textView()->text(), QString::fromUtf8(c.text));
        }
    }
}

TEST(InputBoxTest, TabCompletesOneOfferAtOnceAndSeveralInAMenu) {
    PathBoxFixture f;
    auto* field = f.box->textView();
    field->setText("on");
    // "only" is the one fixture folder that begins with "on", so it is filled in without a menu,
    // with a slash added.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return field->text() == "only/"; },
                                                       platform::test::waitLimit))
        << field->text().toStdString();

    // Offers for a text that was changed meanwhile are dropped.
    field->setText("on");
    QTest::keyClick(field, Qt::Key_Tab);
    // The queue has not run since Tab, so the text changes before the offers can arrive.
    field->setText("o");
    // The condition never holds, so the queue runs for the full 300 ms and a late offer gets its
    // chance to do harm.
    platform::MainQueue::shared().runUntil([] { return false; }, 300ms);
    EXPECT_EQ(field->text(), "o");

    field->setText("su");
    QTest::keyClick(field, Qt::Key_Tab);
    SmartMenu* menu = nullptr;
    platform::MainQueue::shared().runUntil([&] { return (menu = field->findChild<SmartMenu*>()) != nullptr; },
                                           platform::test::waitLimit);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Go to");
    ASSERT_EQ(menu->customItems().size(), 2);
    EXPECT_EQ(SmartMenu::plainTitle(*menu->customItems()[1]), "sub2");
    // Triggering the second item replaces the typed "su" and leaves the caret at 5, behind the
    // slash of "sub2/".
    menu->customItems()[1]->trigger();
    EXPECT_EQ(field->text(), "sub2/");
    EXPECT_EQ(field->cursorPosition(), 5);
}

TEST(InputBoxTest, TheBoxEndsWithItsSheet) {
    PathBoxFixture f;
    // A weak pointer watches the box without keeping it alive.
    std::weak_ptr<InputBox> weak = f.box;
    auto* field = f.box->textView();
    // The field points back at its box, so the two could keep each other alive if closing did not
    // break the link.
    ASSERT_EQ(field->inputBox, f.box);
    // Escape goes through the cancel handler, which closes.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(f.isShown());
    // Closing drops both handlers, and with them whatever they captured.
    EXPECT_FALSE(f.box->okHandler);
    EXPECT_FALSE(f.box->cancelHandler);
    // The test's own pointer has to go first, then the deferred deletes run. After that nothing
    // may hold the box.
    f.box.reset();
    endPendingDeletes();
    EXPECT_TRUE(weak.expired());
}

TEST(InputBoxTest, ACancelHandlerThatDoesNotCloseKeepsTheSheet) {
    PathBoxFixture f;
    int cancels = 0;
    // Set after the sheet has opened, so the box has to look the handler up at the moment of
    // cancelling. Escape and the button both reach it, hence two calls.
    f.box->cancelHandler = [&](InputBox&) { ++cancels; };
    QTest::keyClick(f.box->textView(), Qt::Key_Escape);
    f.box->cancelButton()->click();
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(f.isShown());
}

// A window with two lists (plain focusable widgets), the keyboard on the second, as a sheet opens on it.
struct TwoListWindow {
    TwoListWindow() {
        // A plain QWidget refuses focus by default, and setFocus() below would then have no
        // effect.
        for (QWidget* list : {&left, &right})
            list->setFocusPolicy(Qt::StrongFocus);
        right.move(300, 0);
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        right.setFocus();
    }
    ~TwoListWindow() { endPendingDeletes(); }

    std::shared_ptr<InputBox> openBox() {
        auto box = InputBox::make("New Folder", "Name", "OK", "Cancel", "name");
        // Return ends the sheet through this handler. No cancel handler is set, so Escape and the
        // cancel button rely on the box's default.
        box->okHandler = [](InputBox& self, const QString&) { self.close(); };
        box->beginSheet(&window);
        return box;
    }

    test::WidgetApplication app;
    QWidget window;
    // Declared after the window, so both children are destroyed first and the window does not try
    // to delete them.
    QWidget left{&window};
    QWidget right{&window};
};

TEST(InputBoxTest, AnEndedSheetGivesTheKeyboardBackToTheListThatHadIt) {
    const std::pair<const char*, std::function<void(InputBox&)>> endings[] = {
        {"Return", [](InputBox& box) { QTest::keyClick(box.textView(), Qt::Key_Return); }},
        {"Escape", [](InputBox& box) { QTest::keyClick(box.textView(), Qt::Key_Escape); }},
        {"cancel button", [](InputBox& box) { box.cancelButton()->click(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        TwoListWindow f;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window, platform::test::waitLimitMs));
        const auto box = f.openBox();
        // The field must hold the keyboard before the sheet ends, otherwise finding focus on the
        // right list later would prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box->textView(); },
                                    platform::test::waitLimitMs));
        end(*box);
        ASSERT_FALSE(box->window());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &f.right; },
                                    platform::test::waitLimitMs));
        EXPECT_TRUE(f.window.isActiveWindow());
    }
}

TEST(InputBoxTest, ASheetEndingBehindAnotherWindowLeavesThatWindowActive) {
    TwoListWindow f;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window, platform::test::waitLimitMs));
    const auto box = f.openBox();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box->window(), platform::test::waitLimitMs));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, platform::test::waitLimitMs));
    box->close();
    // Lets queued activation requests run, so that a sheet wrongly raising its parent would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());
}

} // namespace
} // namespace tovra
