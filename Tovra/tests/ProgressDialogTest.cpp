/*
 * Checks the life of a ProgressDialog: shown at once or after a delay, updated, then closed for
 * good. A fake clock replaces real time, and the main queue is drained by hand, so delayed or
 * cross-thread work runs when a test calls for it. That lets a test look at the dialog both before
 * and after such work.
 */
#include "Tovra/Tasks/ProgressDialog.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/tests/DialogTestSupport.h"
#include "TovraApi/UI/WindowContext.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

using namespace std::chrono_literals;

// Owns a real main window for the dialog to attach to and offers no panes, tabs or disposables. It
// must be held by a shared_ptr, as makeProgressDialog calls shared_from_this.
class FakeWindowContext final : public WindowContext {
public:
    QWidget* nativeWindow() const override { return window.get(); }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string& title) override {
        return ProgressDialog::make(shared_from_this(), title);
    }
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}
    using WindowContext::run;

    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
};

class ProgressDialogTest : public testing::Test {
protected:
    // The dialog already exists here, as members are built before SetUp; the clock has to be in
    // place before a delayed show.
    void SetUp() override { platform::MainTimers::shared().installClock(clock); }
    // Drains first, so work left by a test runs while the fake clock is installed and the dialog
    // still exists.
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainTimers::shared().installClock(nullptr);
    }

    // Drains after moving the clock, so that work which has fallen due runs before the test looks.
    void advance(platform::Clock::duration by) {
        clock->advance(by);
        platform::MainQueue::shared().drain();
    }

    // Qt needs the application object before the first widget, so app is declared first; as
    // members are destroyed in reverse, it also goes last.
    test::WidgetTestApplication app;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<FakeWindowContext> context = std::make_shared<FakeWindowContext>();
    std::shared_ptr<ProgressDialog> dialog = ProgressDialog::make(context, "Copying");
};

TEST_F(ProgressDialogTest, ASheetOnTheWindowTitledAndCancellable) {
    dialog->show();
    ASSERT_NE(dialog->window(), nullptr);
    EXPECT_TRUE(dialog->window()->isVisible());
    EXPECT_EQ(dialog->window()->parentWidget(), context->window.get());
    EXPECT_EQ(dialog->window()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->titleLabel()->text(), "Copying");

    QDialog* shown = dialog->window();
    dialog->show(); // a second show does nothing
    EXPECT_EQ(dialog->window(), shown);

    // Cancel closes; nothing else is told.
    dialog->cancelButton()->click();
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(dialog->window(), nullptr);
    // shown is still read after window() has become null, so closing must hide the dialog without
    // destroying it at once.
    EXPECT_FALSE(shown->isVisible());
    dialog->show(); // closed for good
    EXPECT_EQ(dialog->window(), nullptr);

    // Without a window it is application-modal.
    const auto alone = ProgressDialog::make(nullptr, "Alone");
    alone->show();
    EXPECT_EQ(alone->window()->windowModality(), Qt::ApplicationModal);
    alone->close();
}

// The delay is in seconds: nothing after 1, shown after 2. The second dialog is closed after 1
// second, and the clock then runs well past its 2 to prove that the pending show has no effect.
TEST_F(ProgressDialogTest, ShowAfterADelayUnlessClosedMeanwhile) {
    dialog->show(2);
    advance(1s);
    EXPECT_EQ(dialog->window(), nullptr);
    advance(1s);
    ASSERT_NE(dialog->window(), nullptr);
    EXPECT_TRUE(dialog->window()->isVisible());

    const auto late = ProgressDialog::make(context, "Late");
    late->show(2);
    advance(1s);
    late->close();
    EXPECT_TRUE(late->closed());
    advance(5s);
    EXPECT_EQ(late->window(), nullptr);
    // The label can still be reached although window() is null, so its top-level widget is asked
    // instead.
    EXPECT_FALSE(late->status()->window()->isVisible());
}

TEST_F(ProgressDialogTest, UpdatesStatusAndProgressUntilClosed) {
    dialog->show();
    // The total becomes the maximum of the bar and the amount done its value, with no scaling to
    // percent.
    dialog->update("one", 5, 10);
    EXPECT_EQ(dialog->status()->text(), "one");
    EXPECT_EQ(dialog->progressBar()->maximum(), 10);
    EXPECT_EQ(dialog->progressBar()->value(), 5);
    dialog->update("two", 50, 100);
    EXPECT_EQ(dialog->progressBar()->maximum(), 100);
    EXPECT_EQ(dialog->progressBar()->value(), 50);

    // The indeterminate mode keeps its busy range; leaving it brings back the last maximum.
    dialog->setIndeterminate(true);
    // QProgressBar shows a busy bar when minimum and maximum are both 0, so the 100 given here
    // must be kept aside until the mode is left. The text changes at once.
    dialog->update("three", 60, 100);
    EXPECT_EQ(dialog->progressBar()->maximum(), 0);
    dialog->setIndeterminate(false);
    EXPECT_EQ(dialog->progressBar()->maximum(), 100);
    EXPECT_EQ(dialog->status()->text(), "three");

    dialog->close();
    // A late update is dropped, yet the widgets can still be read after the close.
    dialog->update("after", 1, 2);
    EXPECT_EQ(dialog->status()->text(), "three");
    EXPECT_EQ(dialog->progressBar()->maximum(), 100);
}

TEST_F(ProgressDialogTest, UpdateAndCloseFromAnotherThreadContinueOnTheMainQueue) {
    dialog->show();
    // The thread holds its own shared_ptr to the dialog. It is joined before the first check, so
    // widgets that have not changed prove that the calls were queued and not merely late.
    std::thread([dialog = dialog] {
        dialog->update("from a thread", 3, 4);
        dialog->close();
    }).join();
    EXPECT_EQ(dialog->status()->text(), "");
    EXPECT_FALSE(dialog->closed());
    // The update has to run before the close, in the order of the calls; the other way round its
    // text would be dropped.
    platform::MainQueue::shared().drain();
    EXPECT_EQ(dialog->status()->text(), "from a thread");
    EXPECT_EQ(dialog->progressBar()->value(), 3);
    EXPECT_TRUE(dialog->closed());
    EXPECT_EQ(dialog->window(), nullptr);
}

} // namespace
} // namespace tovra
