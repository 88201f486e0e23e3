/*
 * Drives the conflict dialogs and task error alerts through their modal loops and checks the
 * answers that come back. Such a test first queues a callback with whenDialogRuns, then makes a
 * blocking call to the presenter or to a task error's fix(); the callback acts once the dialog
 * runs, usually by pressing keys, and closing the dialog lets the call return. The fixture
 * installs the presenters and a capturing log sink through process-wide setters and undoes this
 * after each test. Other tests build dialogs directly to check their texts, buttons and focus
 * order.
 */
#include "Platform/Log/Log.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "Tovra/Tasks/ConflictDialogPresenter.h"
#include "Tovra/Tasks/OnFileExistsDialog.h"
#include "Tovra/Tasks/OnFolderExistsDialog.h"
#include "Tovra/Tasks/TaskDialogHost.h"
#include "Tovra/Tasks/TaskErrorAlerts.h"
#include "Tovra/UI/KeyOverlayService.h"
#include "Tovra/tests/DialogTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

namespace tovra {
namespace {

using test::fileInfo;
using test::pressKey;
using test::whenDialogRuns;

struct Call {
    Qt::KeyboardModifiers modifiers;
    QStringList keys;
};

class FakeKeyOverlay final : public KeyOverlayService {
public:
    std::vector<Call> calls;
    std::vector<QPointer<QWidget>> dialogs;

    void show(QWidget* dialog, Qt::KeyboardModifiers modifiers,
              std::vector<KeyOverlayLabel> labels) override {
        Call call{modifiers, {}};
        for (const auto& label : labels)
            call.keys << label.key;
        calls.push_back(call);
        dialogs.emplace_back(dialog);
    }
    void reloadConfiguration() override {}
};

// A task whose state is plain text, so the state that an error's callback returns can be compared
// as a string. None of the tests runs it.
struct NoteTask {
    using State = std::string;
    using Result = int;
    void prepare(AsyncTaskContext&) {}
    AsyncTaskResult<NoteTask> run(AsyncTaskContext&, State&) { return AsyncTaskResult<NoteTask>::success(0); }
    void finish(State&) {}
};

// Turns the type-erased outcome of fix() into text: a pause with state "retry" becomes "pause
// retry", an abort without a state "abort -". The any_cast throws if fix() produced a result for
// another task type.
std::string describe(const std::any& fixed) {
    const auto result = std::any_cast<AsyncTaskResult<NoteTask>>(fixed);
    if (const auto* pause = result.as<AsyncTaskResult<NoteTask>::Pause>())
        return "pause " + pause->state;
    if (const auto* abort = result.as<AsyncTaskResult<NoteTask>::Abort>())
        return "abort " + abort->state.value_or("-");
    return "other";
}

class ConflictDialogsTest : public testing::Test {
protected:
    void SetUp() override {
        previousSink = platform::setLogSink(log);
        setConflictPresenter(presenter);
        setTaskErrorAlertPresenter(std::make_shared<AlertTaskErrorPresenter>());
    }
    // Presenters and window lookup are global, so they must be cleared here: some tests leave a
    // lookup that returns a pointer to a local or already deleted window.
    void TearDown() override {
        setConflictPresenter(nullptr);
        setTaskErrorAlertPresenter(nullptr);
        TaskDialogHost::setWindowLookup({});
        platform::setLogSink(previousSink);
    }

    // Declared first, so the application object is built before the other members and destroyed
    // after them.
    test::WidgetTestApplication app;
    test::TextMetrics metrics;
    std::shared_ptr<FakeKeyOverlay> overlay = std::make_shared<FakeKeyOverlay>();
    std::shared_ptr<ConflictDialogPresenter> presenter =
        std::make_shared<ConflictDialogPresenter>(ConflictDialogPresenter::Services{
            [] { return std::make_shared<test::TextMetrics>(); }, [this] { return overlay; }, {}});
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    std::shared_ptr<platform::LogSink> previousSink;
};

TEST_F(ConflictDialogsTest, NameAndInfoLines) {
    // The arguments after the path are the folder flag, size and date: 10 and 5 read "date 5, 10
    // B". A size of -1 has no text, which leaves only the date.
    const auto file = fileInfo("/src/a.txt", false, 10, 5);
    const auto unsized = fileInfo("/src/a.txt", false, -1, 5);
    const auto folder = fileInfo("/dst/a.txt", true, 4096, 7);
    // Equal names are shown once; different ones as source, arrow, target.
    EXPECT_EQ(ConflictDialog::nameLine(file, folder), "a.txt");
    EXPECT_EQ(ConflictDialog::nameLine(file, fileInfo("/dst/b.txt", false)), "a.txt → b.txt");

    // The folder dialog: a folder's line is its date alone; a size without a text adds nothing.
    EXPECT_EQ(OnFolderExistsDialog::infoLine(folder, metrics), "date 7");
    EXPECT_EQ(OnFolderExistsDialog::infoLine(file, metrics), "date 5, 10 B");
    EXPECT_EQ(OnFolderExistsDialog::infoLine(unsized, metrics), "date 5");
    // The file dialog: always the date, ", " and "folder" or the size.
    EXPECT_EQ(OnFileExistsDialog::infoLine(folder, metrics), "date 7, folder");
    EXPECT_EQ(OnFileExistsDialog::infoLine(file, metrics), "date 5, 10 B");

    // The existing item is the target, the new one the source.
    const OnFileExistsDialog dialog(file, fileInfo("/dst/b.txt", false, 20, 9), metrics);
    EXPECT_EQ(dialog.fileName()->text(), "a.txt → b.txt");
    EXPECT_EQ(dialog.existingInfo()->text(), "date 9, 20 B");
    EXPECT_EQ(dialog.existingPath()->text(), "/dst/b.txt");
    EXPECT_EQ(dialog.newInfo()->text(), "date 5, 10 B");
    EXPECT_EQ(dialog.newPath()->text(), "/src/a.txt");

    // A file of an archive is named from the archive's own path.
    const auto disk = test::TestFileSystem::make();
    disk->addFile("/home/u/arc1.tar.gz");
    const auto archive = test::TestFileSystem::make();
    // The parent supplies the front part of the path. The expected text joins
    // "/home/u/arc1.tar.gz", "!/" and the absolute inner path "/notes/a.txt", hence the double
    // slash.
    archive->setParent(disk->file("/home/u/arc1.tar.gz"));
    archive->addFile("/notes/a.txt");
    const OnFileExistsDialog fromArchive(FileInfo(archive->file("/notes/a.txt")),
                                         fileInfo("/dst/a.txt", false), metrics);
    EXPECT_EQ(fromArchive.newPath()->text(), "/home/u/arc1.tar.gz!//notes/a.txt");
    EXPECT_EQ(fromArchive.existingPath()->text(), "/dst/a.txt");
}

TEST_F(ConflictDialogsTest, MergeOnlyForTwoFolders) {
    const struct {
        bool sourceIsFolder, targetIsFolder, mergeOffered;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        OnFolderExistsDialog dialog(fileInfo("/src/x", c.sourceIsFolder),
                                    fileInfo("/dst/x", c.targetIsFolder), metrics);
        // A child button of an unshown dialog reports itself invisible, so the dialog must be
        // shown before isVisible() can tell the cases apart.
        dialog.show();
        EXPECT_EQ(dialog.mergeButton()->isVisible(), c.mergeOffered) << c.sourceIsFolder << c.targetIsFolder;
        EXPECT_EQ(dialog.mergeButton()->isEnabled(), c.mergeOffered) << c.sourceIsFolder << c.targetIsFolder;
    }
}

TEST_F(ConflictDialogsTest, ButtonsInOrderWithTheirKeys) {
    OnFileExistsDialog file(fileInfo("/a", false), fileInfo("/a", false), metrics);
    OnFolderExistsDialog folder(fileInfo("/a", true), fileInfo("/a", true), metrics);
    // Lists the push buttons in the order findChildren returns them, as the title without its
    // mnemonic mark plus "=key"; a button without a letter key, such as Abort, is listed by title
    // alone.
    const auto buttons = [](QDialog& dialog, const DialogKeys& keys) {
        QStringList shown;
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            const QChar key = keys.key(button);
            shown << button->text().remove(QLatin1Char('&')) +
                         (key.isNull() ? QString() : "=" + QString(key));
            // A button with autoDefault would become the default while focused, and Return would
            // then trigger it instead of Skip.
            EXPECT_FALSE(button->autoDefault()) << "the focused button never takes Return";
            EXPECT_EQ(button->isDefault(), button->text().remove(QLatin1Char('&')) == "Skip")
                << "Return skips";
        }
        return shown;
    };
    EXPECT_EQ(buttons(file, file.keys()),
              (QStringList{"Replace=R", "Replace if newer=N", "Replace if size different=D", "Add suffix=X",
                           "Skip=S", "Retry=T", "Abort"}));
    EXPECT_EQ(buttons(folder, folder.keys()),
              (QStringList{"Replace=R", "Merge=M", "Skip=S", "Retry=T", "Abort"}));
    EXPECT_EQ(file.keys().key(file.applyToAll()), u'A');
    // The key is marked in the title.
    EXPECT_EQ(file.replaceIfSizeDifferentButton()->text(), "Replace if size &different");

    // Tab reaches every control.
    file.show();
    // The focus chain is a ring, so the walk starts at the dialog and stops on coming back to it,
    // collecting the widgets that accept Tab focus. The check afterwards looks for
    // QAbstractButton, which takes in check boxes as well as push buttons.
    std::set<QWidget*> reached;
    QWidget* widget = &file;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            reached.insert(widget);
        widget = widget->nextInFocusChain();
    } while (widget != &file);
    for (auto* control : file.findChildren<QAbstractButton*>())
        EXPECT_TRUE(reached.count(control)) << control->text().toStdString();
}

TEST_F(ConflictDialogsTest, EveryFolderResolutionByItsKey) {
    using R = FolderExistsResolution;
    // Keys are pressed in sequence and the last one has to close the dialog, or the blocking call
    // would not return. With {A, A, S} the box goes on, then off, then S answers skip with
    // applyToAll false.
    const struct {
        std::vector<int> keys;
        std::optional<R> resolution;
        bool applyToAll;
    } cases[] = {
        {{Qt::Key_R}, R::replace, false},
        {{Qt::Key_M}, R::merge, false},
        {{Qt::Key_S}, R::skip, false},
        {{Qt::Key_T}, R::ask, false},
        {{Qt::Key_Escape}, std::nullopt, false},
        {{Qt::Key_Return}, R::skip, false}, // whichever button has the focus
        {{Qt::Key_Tab, Qt::Key_Return}, R::skip, false},
        {{Qt::Key_A, Qt::Key_M}, R::merge, true},
        {{Qt::Key_A, Qt::Key_A, Qt::Key_S}, R::skip, false}, // A toggles
        {{Qt::Key_A, Qt::Key_Escape}, std::nullopt, true},   // Abort still answers no resolution
    };
    for (const auto& c : cases) {
        // Queued before the call below, because folderExists blocks until the dialog closes.
        // Capturing by reference works as the callback runs within the same iteration.
        whenDialogRuns([&](QDialog& dialog) {
            for (const int key : c.keys)
                pressKey(dialog, key);
        });
        const auto answer = presenter->folderExists(fileInfo("/s/d", true), fileInfo("/t/d", true));
        EXPECT_EQ(answer.resolution, c.resolution) << c.keys.back();
        EXPECT_EQ(answer.applyToAll, c.applyToAll) << c.keys.back();
    }
    EXPECT_TRUE(overlay->calls.empty()) << "only the file dialog labels its buttons";
}

TEST_F(ConflictDialogsTest, EveryFileResolutionByItsKey) {
    using R = FileExistsResolution;
    // There is no applyToAll column: A is pressed first in each case, so the flag must come back
    // true even with Escape, where the resolution is empty.
    const struct {
        int key;
        std::optional<R> resolution;
    } cases[] = {
        {Qt::Key_R, R::replace},
        {Qt::Key_N, R::replaceIfNewer},
        {Qt::Key_D, R::replaceIfSizeDifferent},
        {Qt::Key_X, R::addSuffix},
        {Qt::Key_S, R::skip},
        {Qt::Key_T, R::ask},
        {Qt::Key_Escape, std::nullopt},
        {Qt::Key_Return, R::skip},
    };
    for (const auto& c : cases) {
        whenDialogRuns([&](QDialog& dialog) {
            pressKey(dialog, Qt::Key_A);
            pressKey(dialog, c.key);
        });
        const auto answer = presenter->fileExists(fileInfo("/s/f", false, 1), fileInfo("/t/f", false, 2));
        EXPECT_EQ(answer.resolution, c.resolution) << c.key;
        EXPECT_TRUE(answer.applyToAll) << c.key;
    }
}

TEST_F(ConflictDialogsTest, KeysWithCommandModifiersAndHiddenButtonsPressNothing) {
    whenDialogRuns([](QDialog& dialog) {
        pressKey(dialog, Qt::Key_R, Qt::ControlModifier);
        pressKey(dialog, Qt::Key_M); // Merge is hidden: a folder meets a file
        // Neither Ctrl+R nor M may have closed the dialog; had one done so, the answer would be
        // replace or merge instead of the skip expected below.
        EXPECT_TRUE(dialog.isVisible());
        pressKey(dialog, Qt::Key_S, Qt::ShiftModifier); // a letter in either case
    });
    const auto answer = presenter->folderExists(fileInfo("/s/d", true), fileInfo("/t/d", false));
    EXPECT_EQ(answer.resolution, FolderExistsResolution::skip);
}

TEST_F(ConflictDialogsTest, AltHasTheKeyOverlayLabelTheFileDialog) {
    whenDialogRuns([](QDialog& dialog) {
        // The events carry no modifier flags and go to the focused widget, so the dialog has to
        // recognise Alt by its key code and notice it wherever the focus is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(dialog.focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(dialog.focusWidget(), &release);
        QKeyEvent pressAgain(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(dialog.focusWidget(), &pressAgain);
        pressKey(dialog, Qt::Key_Escape); // closing while Alt is still held
    });
    presenter->fileExists(fileInfo("/s/f", false), fileInfo("/t/f", false));

    const QStringList labels{"A", "R", "N", "D", "X", "S", "T", "Esc"};
    // Four calls are needed for the entries checked below to be distinct: press, release, second
    // press, close. More are tolerated, since only the last one has to show that the overlay was
    // cleared.
    ASSERT_GE(overlay->calls.size(), 4u);
    EXPECT_EQ(overlay->calls[0].modifiers, Qt::AltModifier);
    EXPECT_EQ(overlay->calls[0].keys, labels);
    EXPECT_EQ(overlay->calls[1].modifiers, Qt::NoModifier);
    EXPECT_EQ(overlay->calls[2].modifiers, Qt::AltModifier);
    EXPECT_EQ(overlay->calls.back().modifiers, Qt::NoModifier) << "a closed dialog hides the overlay";
}

TEST_F(ConflictDialogsTest, ModalOnTheNamedWindowOrTheApplication) {
    QMainWindow window;
    for (QWidget* named : {static_cast<QWidget*>(&window), static_cast<QWidget*>(nullptr)}) {
        TaskDialogHost::setWindowLookup([named] { return named; });
        whenDialogRuns([named](QDialog& dialog) {
            // With a window, the dialog is its child and blocks that window; without one it has no
            // parent and blocks the whole application. isWindow() checks that having a parent does
            // not turn it into an embedded widget.
            EXPECT_EQ(dialog.windowModality(), named ? Qt::WindowModal : Qt::ApplicationModal);
            EXPECT_EQ(dialog.parentWidget(), named);
            EXPECT_TRUE(dialog.isWindow());
            pressKey(dialog, Qt::Key_R);
        });
        EXPECT_EQ(presenter->fileExists(fileInfo("/s/f", false), fileInfo("/t/f", false)).resolution,
                  FileExistsResolution::replace);
    }
}

TEST_F(ConflictDialogsTest, ALoopEndedFromOutsideOrAWindowGoneAnswersAbort) {
    // done() ends the loop without a button press, so even the Accepted code must give an empty
    // resolution, the same as Abort.
    whenDialogRuns([](QDialog& dialog) { dialog.done(QDialog::Accepted); });
    EXPECT_EQ(presenter->fileExists(fileInfo("/s/f", false), fileInfo("/t/f", false)).resolution,
              std::nullopt);

    // The main window goes away while the dialog runs on it, taking the dialog along.
    auto* window = new QMainWindow;
    TaskDialogHost::setWindowLookup([window] { return window; });
    whenDialogRuns([window](QDialog&) { delete window; });
    EXPECT_EQ(presenter->folderExists(fileInfo("/s/d", true), fileInfo("/t/d", true)).resolution,
              std::nullopt);
}

TEST_F(ConflictDialogsTest, ASecondRequestWhileADialogIsOpenIsRefused) {
    // The callbacks return distinct texts, so the answer shows which one supplied the task state:
    // "replace" for R here, "aborted" for a refusal.
    FileExistsTaskError<NoteTask> first(
        fileInfo("/s/f", false), fileInfo("/t/f", false),
        [] { return std::optional<std::string>("aborted"); }, [] { return std::string("retry"); },
        [](FileExistsResolution, bool) { return std::string("replace"); });
    FolderExistsTaskError<NoteTask> second(
        fileInfo("/s/d", true), fileInfo("/t/d", true), [] { return std::optional<std::string>("aborted"); },
        [] { return std::string("retry"); },
        [](FolderExistsResolution, bool) { return std::string("merge"); });
    AbortRetryTaskError<NoteTask> alert(
        "Can't copy", std::nullopt, std::nullopt, nullptr,
        [] { return std::optional<std::string>("aborted"); }, [] { return std::string("retry"); });

    std::string secondAnswer, alertAnswer;
    whenDialogRuns([&](QDialog& dialog) {
        // Called inside the running loop of the first dialog, both must return at once with the
        // abort state rather than nest another modal loop.
        secondAnswer = describe(second.fix());
        alertAnswer = describe(alert.fix());
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "nothing shows on top";
        int visible = 0;
        for (auto* widget : QApplication::topLevelWidgets())
            visible += widget->isVisible() ? 1 : 0;
        EXPECT_EQ(visible, 1);
        pressKey(dialog, Qt::Key_R);
    });
    EXPECT_EQ(describe(first.fix()), "pause replace");
    EXPECT_EQ(secondAnswer, "abort aborted");
    EXPECT_EQ(alertAnswer, "abort aborted");
    EXPECT_EQ(log->texts(),
              (std::vector<std::string>{"Task dialog refused while another is open: folder conflict",
                                        "Task dialog refused while another is open: alert"}));
    // The open mark has to be released once the first dialog closes, or later dialogs would be
    // refused too.
    EXPECT_FALSE(TaskDialogHost::isOpen());
}

TEST_F(ConflictDialogsTest, AlertsAnswerTheirKeys) {
    // Builds a fresh error for each case; the flag decides whether the alert offers the
    // apply-to-all box, whose state reaches the callbacks and comes out as "all" or "one".
    const auto trash = [](bool showApplyToAll) {
        return TrashUnsupportedTaskError<NoteTask>(
            "f", showApplyToAll, [] { return std::optional<std::string>("aborted"); },
            [](bool all) { return std::string("delete ") + (all ? "all" : "one"); },
            [](bool all) { return std::string("skip ") + (all ? "all" : "one"); });
    };
    // Without the box, A has no effect: {A, S} gives "skip one". R is not a key of this alert, so
    // it stays open until Escape aborts. Return skips, and after A it skips all.
    const struct {
        bool showApplyToAll;
        std::vector<int> keys;
        const char* expected;
    } cases[] = {
        {true, {Qt::Key_D}, "pause delete one"},
        {true, {Qt::Key_A, Qt::Key_D}, "pause delete all"},
        {true, {Qt::Key_S}, "pause skip one"},
        {true, {Qt::Key_Escape}, "abort aborted"},
        {false, {Qt::Key_A, Qt::Key_S}, "pause skip one"},
        {true, {Qt::Key_R, Qt::Key_Escape}, "abort aborted"},
        {true, {Qt::Key_A, Qt::Key_Return}, "pause skip all"},
    };
    for (const auto& c : cases) {
        whenDialogRuns([&](QDialog& dialog) {
            for (const int key : c.keys)
                pressKey(dialog, key);
        });
        EXPECT_EQ(describe(trash(c.showApplyToAll).fix()), c.expected) << c.keys.front();
    }
    EXPECT_TRUE(overlay->calls.empty());
}

} // namespace
} // namespace tovra
