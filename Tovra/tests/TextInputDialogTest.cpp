/*
 * Exercises TextInputDialog as a sheet on a parent window: validating the text, proceeding,
 * cancelling and completing. A validator runs off the main thread and its answer is applied
 * through the main queue, so tests hold validators back with latches or flags and call settle()
 * before they look at the button. Completion needs the main queue drained after Tab. Each test
 * starts with a fresh dialog that has not been shown, sets its hooks and texts, and then calls
 * beginSheet().
 */
#include "Tovra/Popups/TextInputDialog.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/ChromeTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace tovra {
namespace {

// The dialog is made but not opened in SetUp(), which leaves tests free to replace the validator,
// completer or texts before the first check starts.
class TextInputDialogTest : public test::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(600, 400);
        parent->show();
        dialog = TextInputDialog::make({retainer, {}});
    }
    void TearDown() override {
        // Empty when a test has already released the dialog itself.
        if (dialog)
            dialog->close();
        dialog.reset();
        // Closed windows and completion lists go in up to three rounds of deferred deletion.
        for (int round = 0; round < 4; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        parent.reset();
        ChromeTest::TearDown();
    }

    // Waits for the current validation to be applied.
    void settle() {
        // Answers are applied on the main queue, so it has to run here while waiting. The limit
        // keeps an answer that never comes from hanging the test.
        platform::MainQueue::shared().runUntil([&] { return !dialog->isValidating(); },
                                               platform::test::waitLimit);
    }

    std::shared_ptr<RetainerService> retainer = std::make_shared<RetainerService>();
    std::unique_ptr<QWidget> parent;
    std::shared_ptr<TextInputDialog> dialog;
};

TEST_F(TextInputDialogTest, DefaultValidatorWantsSomeText) {
    dialog->beginSheet(parent.get());
    settle();
    EXPECT_FALSE(dialog->proceedButton()->isEnabled()) << "the first check runs when the sheet opens";
    QTest::keyClicks(dialog->inputField(), "a");
    settle();
    EXPECT_TRUE(dialog->proceedButton()->isEnabled());
    // The default proceed action leaves the dialog open.
    dialog->proceedButton()->click();
    EXPECT_EQ(dialog->inputText, "a");
    EXPECT_TRUE(dialog->window()->isVisible());
}

// Two checks overlap: the one for "slow" blocks on the latch while the newer one for "fine"
// answers. Only the newest check may set the button.
TEST_F(TextInputDialogTest, AStaleResultIsDropped) {
    std::latch slowMayAnswer(1);
    dialog->validator = [&](const std::string& text, const std::atomic<bool>&) {
        if (text == "slow")
            slowMayAnswer.wait();
        return text != "slow";
    };
    dialog->inputText = "slow";
    dialog->beginSheet(parent.get());
    dialog->validate("fine");
    settle();
    EXPECT_TRUE(dialog->proceedButton()->isEnabled());
    slowMayAnswer.count_down();
    // The late "false" for "slow" must not reach the button.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The condition is never true, so this runs the main queue for the full 200 ms and gives the
    // late answer every chance to be applied. The sleep before it lets the validator's thread
    // return first.
    platform::MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(dialog->proceedButton()->isEnabled());
}

// Return typed before the check of the text answered proceeds once the text is accepted, once; a text the
// check refuses does not proceed.
TEST_F(TextInputDialogTest, ReturnBeforeTheCheckAnsweredProceedsWhenTheTextIsAccepted) {
    for (const std::string typed : {"e.txt", "bad"}) {
        SCOPED_TRACE(typed);
        std::latch mayAnswer(1);
        dialog->validator = [&](const std::string& text, const std::atomic<bool>&) {
            // Holds back just the complete text. The checks started by the earlier keystrokes,
            // such as "e" or "ba", answer at once.
            if (text == typed)
                mayAnswer.wait();
            return text != "bad" && !text.empty();
        };
        int proceeded = 0;
        dialog->proceedAction = [&](TextInputDialog& self) {
            ++proceeded;
            EXPECT_EQ(self.inputText, typed);
        };
        dialog->beginSheet(parent.get());
        // Lets the opening check of the empty text finish, so that the Return below can be waiting
        // for nothing but the typed text.
        settle();
        QTest::keyClicks(dialog->inputField(), QString::fromStdString(typed));
        QTest::keyClick(dialog->inputField(), Qt::Key_Return);
        // The check is still blocked by the latch, so Return has been remembered but not acted on.
        EXPECT_EQ(proceeded, 0);
        mayAnswer.count_down();
        settle();
        EXPECT_EQ(proceeded, typed == "bad" ? 0 : 1);
        // Closed within the pass because the validator and the action refer to this pass's latch
        // and counter. The refused text leaves the dialog open, and the next pass needs one
        // without a remembered Return.
        dialog->close();
        dialog = TextInputDialog::make({retainer, {}});
    }
}

// The validator answers only after its cancel flag is set. The flag must still be clear after 400
// ms and set by 600 ms, and the refusal returned after cancellation is applied like any other.
TEST_F(TextInputDialogTest, ASlowValidatorIsCancelledAndItsAnswerStillCounts) {
    std::atomic<bool> sawCancel = false;
    dialog->validator = [&](const std::string&, const std::atomic<bool>& cancelled) {
        while (!cancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
        return false;
    };
    dialog->inputText = "text";
    dialog->beginSheet(parent.get());
    // Enabled by hand so that the disabled button at the end can only come from the validator's
    // answer.
    dialog->proceedButton()->setEnabled(true);
    advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(sawCancel);
    advance(std::chrono::milliseconds(200));
    // The validator polls its flag on another thread, so sawCancel can be read once its answer has
    // arrived.
    settle();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(dialog->proceedButton()->isEnabled());
}

TEST_F(TextInputDialogTest, EscapeWithTheListOpenClosesOnlyTheList) {
    dialog->completer = [](const std::string&, CompletionDelivery deliver) {
        deliver({{"one", "one", {0, 0}}, {"two", "two", {0, 0}}});
    };
    dialog->beginSheet(parent.get());
    auto* field = dialog->inputField();
    QTest::keyClick(field, Qt::Key_Tab);
    // The completer delivers at once, but the list is not expected until the work queued on the
    // main queue has run.
    platform::MainQueue::shared().drain();
    // The field has a completion controller while the list is open, so its presence stands for the
    // list here.
    ASSERT_TRUE(field->completionController());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->completionController());
    EXPECT_TRUE(dialog->window()->isVisible());
    // Then Escape reaches the dialog, whose cancel action closes it.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(dialog->window()->isVisible());
}

TEST_F(TextInputDialogTest, AClickInTheDialogClosesTheList) {
    dialog->completer = [](const std::string&, CompletionDelivery deliver) {
        deliver({{"one", "one", {0, 0}}, {"two", "two", {0, 0}}});
    };
    dialog->beginSheet(parent.get());
    QTest::keyClick(dialog->inputField(), Qt::Key_Tab);
    platform::MainQueue::shared().drain();
    ASSERT_TRUE(dialog->inputField()->completionController());
    // A point near the window's top-left corner, sent to the window itself and not to the field.
    QTest::mouseClick(dialog->window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog->inputField()->completionController());
}

// While the sheet is shown the retainer keeps the dialog alive; cancelling must end that. The
// fixture's own pointer is then the last strong one, apart from what deferred deletion still has
// to clear.
TEST_F(TextInputDialogTest, TheRetainerHoldsTheDialogWhileShown) {
    dialog->titleText = "New Folder";
    dialog->labelText = "Folder Name";
    dialog->proceedText = "Create";
    dialog->beginSheet(parent.get());
    EXPECT_EQ(dialog->window()->titleLabel()->text(), "New Folder");
    EXPECT_EQ(dialog->label()->text(), "Folder Name");
    EXPECT_EQ(dialog->proceedButton()->text(), "Create");
    EXPECT_TRUE(retainer->isRetained(dialog.get()));
    // Taken before the cancel so that the dialog's end can be observed after the fixture lets go
    // of it.
    std::weak_ptr<TextInputDialog> weak = dialog;
    dialog->cancelButton()->click();
    EXPECT_FALSE(retainer->isRetained(weak.lock().get()));
    dialog.reset();
    // No event loop is running, so deferred deletions have to be delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace tovra
