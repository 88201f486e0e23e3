// The task dialogs and the queue popover on a real X server, keyboard only: a click on the task progress bar
// opens the popover over two slow copies, P pauses and Space resumes; a real copy's file conflict is
// answered with R and its folder conflict with M; a trash alert with D; a progress sheet is cancelled with
// Escape.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Shell/KeyOverlay.h"
#include "Tovra/Shell/MetricsService.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/Tasks/ConflictDialogPresenter.h"
#include "Tovra/Tasks/OnFileExistsDialog.h"
#include "Tovra/Tasks/OnFolderExistsDialog.h"
#include "Tovra/Tasks/ProgressDialog.h"
#include "Tovra/Tasks/TaskDialogHost.h"
#include "Tovra/Tasks/TaskErrorAlerts.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/UI/WindowContext.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tovra::gui {
namespace {

using namespace std::chrono_literals;

// The framework's globals, set once for the whole program by whichever check comes first: the copy engine
// asks the local file system about links. This check hands every service over explicitly.
std::shared_ptr<GlobalContext> taskCheckContext() {
    // Handed to installFramework as a function and not called here, so the context is built only
    // if the framework asks for one.
    auto context = std::make_shared<CheckContext>();
    context->config = std::make_shared<test::TwoLayerConfiguration>("", "");
    return context;
}

// Whatever the queue asks to be played stays silent, so a run of the check makes no noise.
class SilentPlayer final : public platform::SoundPlayer {
public:
    void play(const platform::Sound&) override {}
};

// A copy whose work is scripted: `steps` slices of 25 ms with progress, stopping between slices when the
// task is paused or aborted.
struct SlowCopyTask {
    using State = int;
    using Result = std::monostate;

    std::string name;
    // Each slice sleeps 25 ms, so the default of 120 takes at least 3 seconds.
    int steps = 120;
    // Where set, the last part waits until it is true: the copy is still running when the check acts on it.
    std::shared_ptr<const std::atomic<bool>> mayEnd = {};

    void prepare(AsyncTaskContext& context) {
        context.setTitle("Copying " + name);
        context.setSubtitle("to /home/user/Backup");
        context.setProgress(AsyncTaskProgress::determinate(0));
    }
    // The loop goes on from done instead of from zero: a run entered with 30 continues with part
    // 31, so a pause loses no progress.
    AsyncTaskResult<SlowCopyTask> run(AsyncTaskContext& context, int& done) {
        while (done < steps) {
            // Looked at once per slice, so a pause or an abort takes effect after one sleep at
            // most. Both leave through the same result, which carries the count reached.
            if (!context.shouldContinue())
                return AsyncTaskResult<SlowCopyTask>::pause(done);
            std::this_thread::sleep_for(25ms);
            // With 120 steps the copy is held at 119. The continue skips the count but goes
            // through the sleep and the shouldContinue test again, so a held copy does not spin
            // and can still be paused. A null mayEnd holds nothing.
            if (done + 1 == steps && mayEnd && !*mayEnd)
                continue;
            ++done;
            context.setProgress(AsyncTaskProgress::item(std::int64_t(done), std::int64_t(steps)));
            // The item bar starts over every 20 parts: part 19 shows 19 of 20, part 20 shows 0 of
            // 20, part 21 shows 1 of 20.
            context.setItemProgress(AsyncTaskProgress::item(std::int64_t(done % 20), std::int64_t(20)));
            context.setSubtitle(name + ": part " + std::to_string(done) + " of " + std::to_string(steps));
        }
        return AsyncTaskResult<SlowCopyTask>::success({});
    }
    void finish(int&) {}
};

// Moves a file to a trash that the volume does not have: asks once, then ends with what was answered.
struct TrashTask {
    using State = std::string;
    using Result = std::string;

    void prepare(AsyncTaskContext& context) { context.setTitle("Moving to Trash"); }
    // The state doubles as the answer: empty means that nobody has been asked yet. Each callback
    // below returns a non-empty text, so a run that gets one of them as its state ends with
    // success instead of raising the error again.
    AsyncTaskResult<TrashTask> run(AsyncTaskContext&, std::string& state) {
        if (!state.empty())
            return AsyncTaskResult<TrashTask>::success(state);
        return AsyncTaskResult<TrashTask>::error(std::make_shared<TrashUnsupportedTaskError<TrashTask>>(
            "old.log", true, [] { return std::optional<std::string>("aborted"); },
            [](bool all) { return std::string(all ? "deleted all" : "deleted"); },
            [](bool all) { return std::string(all ? "skipped all" : "skipped"); }));
    }
    void finish(std::string&) {}
};

class BarDelegate final : public GoodProgressBarDelegate {
public:
    // Must be set before the bar can be clicked, as calling an empty std::function throws.
    std::function<void(GoodProgressBar&)> clicked;
    void progressBarClicked(GoodProgressBar& bar) override { clicked(bar); }
};

// The least a progress dialog needs from a window: the native widget and the factory. Panes, tabs
// and the disposable container are null, and running an action does nothing.
class TestWindowContext final : public WindowContext {
public:
    explicit TestWindowContext(QWidget* window) : m_window(window) {}
    QWidget* nativeWindow() const override { return m_window; }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    // shared_from_this needs an object already owned by a shared_ptr, so create this class with
    // make_shared and not on the stack.
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string& title) override {
        return ProgressDialog::make(shared_from_this(), title);
    }
    // These overrides would hide any other run overloads of the base class, which is why the using
    // declaration follows them.
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}
    using WindowContext::run;

private:
    // Not owned; the window has to outlive this context.
    QWidget* m_window;
};

// Answers each modal dialog as it comes, in order, from inside its modal loop.
class DialogAnswers {
public:
    // A modal dialog blocks the code that opened it but runs an event loop of its own, in which
    // this timer keeps firing. That is how an answer gets to run while the dialog is open.
    DialogAnswers() {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    void expect(std::function<void(QDialog&)> answer) { m_answers.push_back(std::move(answer)); }
    // An answer leaves the queue before it is carried out, so an empty queue alone would report
    // the last one as done while it is still pressing keys.
    bool allAnswered() const { return m_answers.empty() && !m_busy; }
    void stop() { m_timer.stop(); }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer can fire again while an answer waits for the screen, so m_busy keeps a second
        // answer from starting inside the first. The comparison with m_last keeps a dialog that is
        // still closing from using up the answer meant for the next one.
        if (m_busy || !dialog || dialog == m_last)
            return;
        m_last = dialog;
        m_busy = true;
        // Rejecting the dialog ends its modal loop, so the check reports a failure instead of
        // hanging. After the last expected answer this applies to every further modal dialog until
        // stop is called.
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected dialog: " << dialog->windowTitle().toStdString();
            dialog->reject();
        } else {
            auto answer = std::move(m_answers.front());
            m_answers.pop_front();
            answer(*dialog);
        }
        m_busy = false;
    }

    QTimer m_timer;
    std::deque<std::function<void(QDialog&)>> m_answers;
    // A QPointer turns null when its dialog is destroyed, so a later dialog at the same address is
    // not mistaken for the one already answered.
    QPointer<QDialog> m_last;
    bool m_busy = false;
};

// The stages share one window, one queue and one DialogAnswers. Each waits for its own tasks to
// end before the next submits any, so the answer at the front belongs to the dialog that comes
// next.
TEST(TaskDialogsCheck, PopoverConflictsAlertAndProgressByKeyboard) {
    installPoster();
    installFramework(taskCheckContext);
    test::TempFolder user;
    // The first location is a fresh temporary folder, so the check does not depend on the settings
    // of whoever runs it.
    const auto configuration = std::make_shared<ConfigurationManager>(
        ConfigurationManager::Locations{Path::get(user.path()), Path::get(TOVRA_RESOURCE_FOLDER)},
        [](auto&&...) {});
    configuration->reload();
    configuration->reloadTheme();

    AsyncTaskQueueImpl::Services queueServices;
    queueServices.soundPlayer = std::make_shared<SilentPlayer>();
    queueServices.soundNamed = [](const std::string&) { return std::optional<platform::Sound>(); };
    queueServices.configuration = [configuration] { return configuration; };
    const auto queue = AsyncTaskQueueImpl::make(1, queueServices);

    QWidget window;
    window.setWindowTitle("Tovra");
    window.setGeometry(80, 60, 860, 560);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Tasks run below; click the bar to see them."), 1);
    auto* bar = new GoodProgressBar(&window);
    bar->setFixedHeight(14);
    bar->applyTheme(configuration->theme());
    layout->addWidget(bar);
    ASSERT_TRUE(showAndActivate(window));

    // The trailing return type matters: without it the lambda would return a copy of the theme
    // instead of a reference to the configuration's own.
    const AsyncTaskViewController::Services popoverServices{
        queue, [configuration]() -> const Theme& { return configuration->theme(); },
        [] { return std::shared_ptr<ActionRepository>(); }};
    const auto delegate = std::make_shared<BarDelegate>();
    // Becomes null once the popover is destroyed, which the wait at the end of this stage relies
    // on.
    QPointer<AsyncTaskViewController> popover;
    delegate->clicked = [&](GoodProgressBar& clicked) {
        popover = AsyncTaskViewController::showPopover(&clicked, popoverServices);
    };
    bar->setDelegate(delegate);

    const auto metrics = std::make_shared<MetricsService>([configuration] { return configuration; });
    const auto overlay = std::make_shared<KeyOverlay>();
    // This lookup and the two presenters below are set for the whole program, not for this window,
    // so the end of the test takes them back.
    TaskDialogHost::setWindowLookup([&window] { return &window; });
    setConflictPresenter(std::make_shared<ConflictDialogPresenter>(
        ConflictDialogPresenter::Services{[metrics] { return metrics; }, [overlay] { return overlay; }, {}}));
    setTaskErrorAlertPresenter(std::make_shared<AlertTaskErrorPresenter>());
    DialogAnswers answers;

    // Two slow copies: the popover lists both, P pauses the selected one and Space resumes it.
    bar->setIndeterminate(true);
    bar->startAnimation();
    int copiesDone = 0;
    // Atomic because the copies read it while the test sets it, and shared so that it lives as
    // long as a copy holds it.
    const auto copiesMayEnd = std::make_shared<std::atomic<bool>>(false);
    queue->submit(SlowCopyTask{"holiday-photos.tar", 120, copiesMayEnd}, 0,
                  [&](std::optional<std::monostate>) { ++copiesDone; });
    // Its 60 parts need only about 1.5 seconds; without the gate it could be gone before the
    // screenshots and key presses are through.
    queue->submit(SlowCopyTask{"disk-image.iso", 60, copiesMayEnd}, 0,
                  [&](std::optional<std::monostate>) { ++copiesDone; });
    // Looks up by position, which holds here because neither copy can finish and leave the queue
    // before copiesMayEnd is set.
    const auto phase = [&](int index) { return queue->at(index)->context()->phase(); };
    ASSERT_TRUE(waitFor([&] { return queue->count() == 2 && phase(0) == AsyncTaskPhase::running; }));
    ASSERT_TRUE(clickAt(*bar, bar->rect().center()));
    ASSERT_TRUE(waitFor([&] { return popover && popover->isVisible(); }));
    saveScreenshot("task-popover.png");
    ASSERT_TRUE(pressKeys({"p"}));
    EXPECT_TRUE(waitFor([&] { return phase(0) == AsyncTaskPhase::paused; }));
    saveScreenshot("task-popover-paused.png");
    ASSERT_TRUE(pressKeys({"space"}));
    EXPECT_TRUE(waitFor([&] { return phase(0) != AsyncTaskPhase::paused; }));
    *copiesMayEnd = true;
    ASSERT_TRUE(waitFor([&] { return copiesDone == 2; }));
    EXPECT_TRUE(waitFor([&] { return !popover; })) << "the popover closes once the queue is empty";
    bar->stopAnimation();
    bar->setIndeterminate(false);

    // A real copy meets an existing file and an existing folder.
    test::TempFolder files;
    // The report exists on both sides and raises the file conflict. The two docs folders share no
    // file name, so merging them raises no further question.
    files.write("src/report.txt", "the new report");
    files.write("dst/report.txt", "the old one");
    files.write("src/docs/new-notes.txt", "new");
    files.write("dst/docs/old-notes.txt", "old");
    // Both answers are queued before the copy starts, in the order of the pairs given to CopyTask:
    // first the report, then docs.
    answers.expect([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<OnFileExistsDialog*>(&dialog), nullptr) << "the file conflict comes first";
        ASSERT_TRUE(showAndActivate(dialog));
        saveScreenshot("file-conflict.png");
        ASSERT_TRUE(xdotool({"keydown", "alt"}));
        saveScreenshot("file-conflict-key-overlay.png");
        // Alt has to be up again before the answer, or the dialog would receive Alt+R instead of
        // R.
        ASSERT_TRUE(xdotool({"keyup", "alt"}));
        ASSERT_TRUE(pressKeys({"r"}));
    });
    answers.expect([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<OnFolderExistsDialog*>(&dialog), nullptr);
        ASSERT_TRUE(showAndActivate(dialog));
        saveScreenshot("folder-conflict.png");
        ASSERT_TRUE(pressKeys({"m"}));
    });
    const auto fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(files / "caches"), LocalFileSystemImpl::Options{});
    bool copied = false;
    {
        Internal::FileAccessScope access;
        auto [task, state] = CopyTask::make(
            {{fs->get(Path::get(files / "src/report.txt")), fs->get(Path::get(files / "dst/report.txt"))},
             {fs->get(Path::get(files / "src/docs")), fs->get(Path::get(files / "dst/docs"))}},
            CopyMode::copy);
        // Only a result with a value counts as copied; a task that ends without one leaves the
        // flag false and the wait below fails.
        queue->submit(task, state,
                      [&](std::optional<std::monostate> result) { copied = result.has_value(); });
    }
    // The flag shows that the copy ended, allAnswered that both conflicts really came up.
    ASSERT_TRUE(waitFor([&] { return copied && answers.allAnswered(); }));
    EXPECT_EQ(test::readFile(files / "dst/report.txt"), "the new report");
    EXPECT_EQ(test::readFile(files / "dst/docs/new-notes.txt"), "new");
    EXPECT_EQ(test::readFile(files / "dst/docs/old-notes.txt"), "old") << "merged, not replaced";

    // A volume without a trash: D deletes permanently.
    answers.expect([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<QMessageBox*>(&dialog), nullptr);
        ASSERT_TRUE(showAndActivate(dialog));
        saveScreenshot("trash-alert.png");
        ASSERT_TRUE(pressKeys({"d"}));
    });
    std::optional<std::string> trashed;
    queue->submit(TrashTask{}, std::string(), [&](std::optional<std::string> result) { trashed = result; });
    ASSERT_TRUE(waitFor([&] { return trashed.has_value() && answers.allAnswered(); }));
    // The text also shows that the answer was for this file alone: with all set it would be
    // "deleted all".
    EXPECT_EQ(trashed, "deleted");

    // The window's progress sheet: shown, updated, cancelled with Escape.
    answers.stop();
    const auto context = std::make_shared<TestWindowContext>(&window);
    // The factory returns the interface; the cast gets back the ProgressDialog it made, whose
    // window and closed are used below.
    const auto sheet =
        std::dynamic_pointer_cast<ProgressDialog>(context->makeProgressDialog("Calculating size"));
    sheet->show();
    sheet->update("Reading /home/user/Projects/tovra", 42, 100);
    // The window pointer is tested first because it can be null, as it is expected to be again
    // after Escape.
    ASSERT_TRUE(waitFor([&] { return sheet->window() && sheet->window()->isVisible(); }));
    ASSERT_TRUE(showAndActivate(*sheet->window()));
    saveScreenshot("progress-dialog.png");
    ASSERT_TRUE(pressKeys({"Escape"}));
    EXPECT_TRUE(waitFor([&] { return sheet->closed() && !sheet->window(); }));

    setConflictPresenter(nullptr);
    setTaskErrorAlertPresenter(nullptr);
    // The lookup refers to the local window, so it must not stay installed after this function
    // returns.
    TaskDialogHost::setWindowLookup({});
}

} // namespace
} // namespace tovra::gui
