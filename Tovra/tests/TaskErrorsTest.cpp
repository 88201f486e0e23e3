/*
 * Checks how a task error becomes a question to the user and how the answer becomes the task's
 * next result. Calling fix() on an error builds an alert or a conflict question, hands it to the
 * presenter installed globally, and passes the answer to one of the handlers given to the error;
 * the handler's state comes back in a Pause or an Abort. The first part scripts the presenters and
 * compares texts and results. The second part puts real message boxes in between and answers them
 * with clicks and keys. Each fixture installs its presenters before a test and removes them
 * afterwards.
 */
#include "Tovra/TaskErrors/TaskErrors.h"

#include "Tovra/Tasks/TaskErrorAlerts.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/File.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <vector>

namespace tovra {
namespace {

// The states name the handler that made them and what it was given.
struct NoteTask {
    using State = std::string;
    using Result = int;
    void prepare(AsyncTaskContext&) {}
    // The task is never run here. It only supplies the State and Result types for the error
    // templates, and a string as State lets a handler leave a readable trace.
    AsyncTaskResult<NoteTask> run(AsyncTaskContext&, State&) { return AsyncTaskResult<NoteTask>::success(0); }
    void finish(State&) {}
};

// Turns a result into a short text: a Pause with state "retry" gives "pause retry", and an Abort
// without a state gives "abort -".
std::string describe(const AsyncTaskResult<NoteTask>& result) {
    if (const auto* pause = result.as<AsyncTaskResult<NoteTask>::Pause>())
        return "pause " + pause->state;
    if (const auto* abort = result.as<AsyncTaskResult<NoteTask>::Abort>())
        return "abort " + abort->state.value_or("-");
    return "other";
}

// fix() returns its result as std::any. The cast throws if the error was made for another task
// type, which fails the test.
std::string describe(const std::any& fixed) {
    return describe(std::any_cast<AsyncTaskResult<NoteTask>>(fixed));
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// The state is optional here, unlike in the other handlers, because a task may be aborted without
// leaving one.
std::optional<std::string> onAbort() {
    return "aborted";
}
std::string onRetry() {
    return "retry";
}
// The flag goes into the state, so the tests can tell what the error passed on from what the
// presenter answered.
std::string onSkip(bool applyToAll) {
    return "skip " + flag(applyToAll);
}
std::string onDelete(bool applyToAll) {
    return "delete " + flag(applyToAll);
}

// Answers every alert with the value set beforehand and keeps a copy of each alert, so the texts
// and buttons can be checked after fix() has returned.
class ScriptedAlertPresenter final : public TaskErrorAlertPresenter {
public:
    TaskErrorAlertAnswer answer;
    std::vector<TaskErrorAlert> shown;

    TaskErrorAlertAnswer present(const TaskErrorAlert& alert) override {
        shown.push_back(alert);
        return answer;
    }
};

// The same idea for conflicts, with a separate answer for folders and files. The log records which
// question was asked and in which order source and target arrived.
class ScriptedConflictPresenter final : public ConflictPresenter {
public:
    ConflictAnswer<FolderExistsResolution> folderAnswer;
    ConflictAnswer<FileExistsResolution> fileAnswer;
    std::vector<std::string> calls;

    ConflictAnswer<FolderExistsResolution> folderExists(const FileInfo& source,
                                                        const FileInfo& target) override {
        calls.push_back("folder " + source.path().rawValue() + " " + target.path().rawValue());
        return folderAnswer;
    }
    ConflictAnswer<FileExistsResolution> fileExists(const FileInfo& source, const FileInfo& target) override {
        calls.push_back("file " + source.path().rawValue() + " " + target.path().rawValue());
        return fileAnswer;
    }
};

// Only the path matters to these tests, so the file gets a null file system and empty data.
FileInfo infoAt(const char* path) {
    return FileInfo(File(nullptr, Path::get(path), {}));
}

class TaskErrorsTest : public testing::Test {
protected:
    void SetUp() override {
        // The presenters are global. Shared ownership lets the fixture change their answers and
        // read their records while they are installed.
        setTaskErrorAlertPresenter(alerts);
        setConflictPresenter(conflicts);
    }
    void TearDown() override {
        // Without this the next tests would still find a presenter, and those that expect none
        // would not get the built-in Abort.
        setTaskErrorAlertPresenter(nullptr);
        setConflictPresenter(nullptr);
    }

    std::shared_ptr<ScriptedAlertPresenter> alerts = std::make_shared<ScriptedAlertPresenter>();
    std::shared_ptr<ScriptedConflictPresenter> conflicts = std::make_shared<ScriptedConflictPresenter>();
};

TEST(TaskErrorTextTest, ErrorText) {
    // This description has no full stop at the end; one is added when it is shown. A message
    // without an error is left as it is, see "Only a message" below.
    const auto error = std::make_exception_ptr(TovraError("test", 2, "No such file"));
    EXPECT_EQ(errorText(error, "Could not open x"), "Could not open x\nNo such file.");
    EXPECT_EQ(errorText(error, std::nullopt), "No such file.");
    EXPECT_EQ(errorText(nullptr, "Only a message"), "Only a message");
    EXPECT_EQ(errorText(nullptr, std::nullopt), "");
    // Other errors are taken as a TovraError.
    EXPECT_EQ(errorText(std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())), "Open"),
              "Open\nNo such file or directory.");
}

TEST(TaskErrorTextTest, InformativeTextWithFullPath) {
    const auto error = std::make_exception_ptr(TovraError::posix(ENOENT));
    // The local name hides the errorText() function for the rest of this test. The expected text
    // is derived from the error itself, and the last check pins down what it says.
    const auto errorText = TovraError::from(error).description() + ".";
    const std::string path = "/data/a b";
    struct Case {
        std::exception_ptr error;
        std::optional<std::string> description;
        std::optional<std::string> path;
        std::string expected;
    };
    // The parts are the description, the error text and the path. The first two are joined by a
    // line break, and the path follows after an empty line, but only if something stands before
    // it: a path alone starts directly with "Full path:". Control characters become visible
    // symbols, a line break U+240A and a tab U+2409, so only the breaks between the parts remain
    // real ones.
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt, ""},
        {nullptr, std::nullopt, path, "Full path: /data/a b"},
        {nullptr, "Can't read it", std::nullopt, "Can't read it"},
        {error, std::nullopt, std::nullopt, errorText},
        {error, "Can't read it", std::nullopt, "Can't read it\n" + errorText},
        {error, "Can't read it", path, "Can't read it\n" + errorText + "\n\nFull path: /data/a b"},
        {nullptr, "Can't read it", path, "Can't read it\n\nFull path: /data/a b"},
        // A description that already ends with "." gets no second one.
        {std::make_exception_ptr(TovraError("generic", 1, "Broken.")), std::nullopt, std::nullopt, "Broken."},
        // A name with a line break stays on its line in every part, as the title and the lists show it.
        {std::make_exception_ptr(TovraError("generic", 1, "Can't open \"bad\nname.txt\"")),
         "Can't copy \"bad\nname.txt\" to itself.", "/data/bad\nname.txt",
         "Can't copy \"bad\u240Aname.txt\" to itself.\nCan't open \"bad\u240Aname.txt\".\n\nFull path: "
         "/data/bad\u240Aname.txt"},
        {nullptr, "The target folder \"a\tb\" does not exist.", std::nullopt,
         "The target folder \"a\u2409b\" does not exist."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(informativeTextWithFullPath(c.error, c.description, c.path), c.expected) << c.expected;
    EXPECT_EQ(errorText, "No such file or directory.");
}

TEST_F(TaskErrorsTest, AlertsOfTheMessageKinds) {
    const std::string path = "/x/y";
    using Choice = TaskErrorChoice;
    // Each button has its choice, title and key. Abort has no key of its own.
    const TaskErrorButton abort{Choice::abort, "Abort", ""}, retry{Choice::retry, "Retry", "r"},
        skip{Choice::skip, "Skip", "s"}, remove{Choice::deletePermanently, "Delete permanently", "d"};

    // The scripted answer plays no part here. The order of these five calls gives the indexes used
    // below.
    AbortRetryTaskError<NoteTask>("Can't copy", std::nullopt, path, nullptr, onAbort, onRetry).fix();
    AbortRetrySkipTaskError<NoteTask>("Can't read", "Why", std::nullopt, nullptr, true, onAbort, onRetry,
                                      onSkip)
        .fix();
    AbortSkipTaskError<NoteTask>("Can't list", std::nullopt, std::nullopt, nullptr, false, onAbort, onSkip)
        .fix();
    TrashUnsupportedTaskError<NoteTask>("a.txt", true, onAbort, onDelete, onSkip).fix();
    TrashUnsupportedTaskError<NoteTask>("a\nb", false, onAbort, onDelete, onSkip).fix();

    // A hard assertion, because the checks after it index into the list.
    ASSERT_EQ(alerts->shown.size(), 5u);
    const auto& a = alerts->shown;
    EXPECT_EQ(a[0].message, "Can't copy");
    EXPECT_EQ(a[0].informativeText, "Full path: /x/y");
    EXPECT_EQ(a[0].buttons, (std::vector<TaskErrorButton>{abort, retry}));
    EXPECT_FALSE(a[0].showApplyToAll);
    EXPECT_EQ(a[1].message, "Can't read");
    EXPECT_EQ(a[1].informativeText, "Why");
    EXPECT_EQ(a[1].buttons, (std::vector<TaskErrorButton>{abort, retry, skip}));
    EXPECT_TRUE(a[1].showApplyToAll);
    // Without a description, an error or a path, the informative text is empty rather than
    // missing.
    EXPECT_EQ(a[2].informativeText, "");
    EXPECT_EQ(a[2].buttons, (std::vector<TaskErrorButton>{abort, skip}));
    EXPECT_FALSE(a[2].showApplyToAll);
    // These three share the caution icon; the Trash alerts have one of their own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i].icon, TaskErrorAlert::Icon::caution);
    EXPECT_EQ(a[3].message, "Can't move \"a.txt\" to the Trash");
    EXPECT_EQ(a[3].informativeText,
              "Trash is not supported on this volume.\nYou can delete \"a.txt\" permanently instead.");
    EXPECT_EQ(a[3].icon, TaskErrorAlert::Icon::fullTrash);
    EXPECT_EQ(a[3].buttons, (std::vector<TaskErrorButton>{abort, remove, skip}));
    EXPECT_TRUE(a[3].showApplyToAll);
    EXPECT_EQ(a[4].message, "Can't move \"a\u240Ab\" to the Trash");
    EXPECT_EQ(a[4].informativeText,
              "Trash is not supported on this volume.\nYou can delete \"a\u240Ab\" permanently instead.");
}

// Every answer of the four alert kinds, through fix() and the presenter.
TEST_F(TaskErrorsTest, AlertAnswersGiveTheTasksNextResult) {
    using Choice = TaskErrorChoice;
    // Factories keep the case table readable. The parameter of the other three tells whether the
    // alert offers "apply to all".
    const auto retryOnly = [] {
        return std::make_shared<AbortRetryTaskError<NoteTask>>("m", std::nullopt, std::nullopt, nullptr,
                                                               onAbort, onRetry);
    };
    const auto retrySkip = [](bool show) {
        return std::make_shared<AbortRetrySkipTaskError<NoteTask>>("m", std::nullopt, std::nullopt, nullptr,
                                                                   show, onAbort, onRetry, onSkip);
    };
    const auto skipOnly = [](bool show) {
        return std::make_shared<AbortSkipTaskError<NoteTask>>("m", std::nullopt, std::nullopt, nullptr, show,
                                                              onAbort, onSkip);
    };
    const auto trash = [](bool show) {
        return std::make_shared<TrashUnsupportedTaskError<NoteTask>>("f", show, onAbort, onDelete, onSkip);
    };
    struct Case {
        std::shared_ptr<AsyncTaskError> error;
        Choice choice;
        bool applyToAll;
        std::string expected;
    };
    // "Apply to all" counts only if the alert offered it: retrySkip(false) answered with Skip and
    // true still gives "pause skip false". Abort and Retry have no use for the flag, as their
    // handlers take no argument.
    const Case cases[] = {
        {retryOnly(), Choice::abort, false, "abort aborted"},
        {retryOnly(), Choice::retry, false, "pause retry"},
        {retrySkip(true), Choice::abort, true, "abort aborted"},
        {retrySkip(true), Choice::retry, true, "pause retry"},
        {retrySkip(true), Choice::skip, true, "pause skip true"},
        {retrySkip(true), Choice::skip, false, "pause skip false"},
        {retrySkip(false), Choice::skip, true, "pause skip false"},
        {skipOnly(true), Choice::abort, true, "abort aborted"},
        {skipOnly(true), Choice::skip, true, "pause skip true"},
        {skipOnly(false), Choice::skip, true, "pause skip false"},
        {trash(true), Choice::abort, true, "abort aborted"},
        {trash(true), Choice::deletePermanently, true, "pause delete true"},
        {trash(true), Choice::skip, false, "pause skip false"},
        {trash(false), Choice::deletePermanently, true, "pause delete false"},
        {trash(false), Choice::skip, true, "pause skip false"},
        // A choice the alert does not offer is Abort.
        {retryOnly(), Choice::skip, false, "abort aborted"},
        {skipOnly(true), Choice::retry, false, "abort aborted"},
    };
    for (const auto& c : cases) {
        // The presenter answers inside fix(), so the answer has to be in place before the call.
        alerts->answer = {c.choice, c.applyToAll};
        EXPECT_EQ(describe(c.error->fix()), c.expected) << static_cast<int>(c.choice) << " " << c.applyToAll;
    }
}

TEST_F(TaskErrorsTest, AbortWithoutAStateOrWithoutAHandler) {
    // Two ways to the same outcome: here the handler runs and returns no state, and further down
    // there is no handler to call. Both must end as an Abort with an empty state.
    AbortRetryTaskError<NoteTask> noState(
        "m", std::nullopt, std::nullopt, nullptr, [] { return std::nullopt; }, onRetry);
    EXPECT_EQ(describe(noState.result(TaskErrorChoice::abort)), "abort -");
    // The null handler has to be checked before it is called, since calling an empty std::function
    // throws.
    AbortSkipTaskError<NoteTask> noHandler("m", std::nullopt, std::nullopt, nullptr, false, nullptr, onSkip);
    EXPECT_EQ(describe(noHandler.result(TaskErrorChoice::abort, false)), "abort -");
}

TEST_F(TaskErrorsTest, ConflictAnswersGiveTheTasksNextResult) {
    // The resolution is written as its number, so the expected texts below depend on the order of
    // the enumerators: for folders skip is 1, replace 2 and merge 3. A new enumerator in between
    // changes them.
    const auto onApplyFolder = [](FolderExistsResolution resolution, bool applyToAll) {
        return "apply folder " + std::to_string(static_cast<int>(resolution)) + " " + flag(applyToAll);
    };
    const auto onApplyFile = [](FileExistsResolution resolution, bool applyToAll) {
        return "apply file " + std::to_string(static_cast<int>(resolution)) + " " + flag(applyToAll);
    };
    // One error object serves all the cases of its kind, so fix() must be repeatable and keep
    // nothing of an earlier answer.
    FolderExistsTaskError<NoteTask> folder(infoAt("/src/d"), infoAt("/dst/d"), onAbort, onRetry,
                                           onApplyFolder);
    FileExistsTaskError<NoteTask> file(infoAt("/src/f"), infoAt("/dst/f"), onAbort, onRetry, onApplyFile);

    using Folder = FolderExistsResolution;
    struct FolderCase {
        std::optional<Folder> resolution;
        bool applyToAll;
        std::string expected;
    };
    // No resolution at all means Abort, and "ask" means Retry, so that the task comes to the same
    // question again. Any other value goes to the apply handler together with the flag.
    const FolderCase folderCases[] = {
        {std::nullopt, true, "abort aborted"},
        {Folder::ask, true, "pause retry"},
        {Folder::skip, false, "pause apply folder 1 false"},
        {Folder::replace, true, "pause apply folder 2 true"},
        {Folder::merge, true, "pause apply folder 3 true"},
    };
    for (const auto& c : folderCases) {
        conflicts->folderAnswer = {c.resolution, c.applyToAll};
        EXPECT_EQ(describe(folder.fix()), c.expected);
    }

    using File = FileExistsResolution;
    // In the rest of this test File means the resolution enum and hides the class of that name.
    struct FileCase {
        std::optional<File> resolution;
        bool applyToAll;
        std::string expected;
    };
    // The flag arrives unchanged here, as true or as false; for these questions there is no
    // separate setting that could switch it off.
    const FileCase fileCases[] = {
        {std::nullopt, true, "abort aborted"},
        {File::ask, true, "pause retry"},
        {File::skip, true, "pause apply file 1 true"},
        {File::replace, false, "pause apply file 2 false"},
        {File::replaceIfSizeDifferent, true, "pause apply file 3 true"},
        {File::replaceIfNewer, false, "pause apply file 4 false"},
        {File::addSuffix, true, "pause apply file 5 true"},
    };
    for (const auto& c : fileCases) {
        conflicts->fileAnswer = {c.resolution, c.applyToAll};
        EXPECT_EQ(describe(file.fix()), c.expected);
    }
    // The folder cases all ran before the file cases, so the first and the last entry cover one
    // question of each kind, with the source before the target.
    EXPECT_EQ(conflicts->calls.front(), "folder /src/d /dst/d");
    EXPECT_EQ(conflicts->calls.back(), "file /src/f /dst/f");
}

// This needs a plain test without a fixture, so that no presenter is installed. The abort handler
// still runs, which is why the result carries "aborted" and not "-".
TEST(TaskErrorsWithoutPresenterTest, EveryQuestionIsAnsweredWithAbort) {
    AbortRetryTaskError<NoteTask> alert("m", std::nullopt, std::nullopt, nullptr, onAbort, onRetry);
    EXPECT_EQ(describe(alert.fix()), "abort aborted");
    FileExistsTaskError<NoteTask> file(infoAt("/a"), infoAt("/b"), onAbort, onRetry,
                                       [](FileExistsResolution, bool) { return std::string("apply"); });
    EXPECT_EQ(describe(file.fix()), "abort aborted");
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

// What the runner saw of an alert.
struct ShownAlert {
    QString message;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QStringList shortcuts;
    // True if the button that Escape triggers is the first in the list, which is Abort in all
    // these alerts.
    bool escapeIsFirst = false;
    bool anyAutoDefault = false;
    QString defaultButton;
    // Empty if the box has no checkbox at all, which differs from a checkbox without a text.
    std::optional<QString> checkBox;
};

class AlertRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        // The presenter is given this function to run the box with, so no test waits for a user.
        // It first notes what the box shows and then lets the current answer act on it.
        setTaskErrorAlertPresenter(std::make_shared<AlertTaskErrorPresenter>([this](QMessageBox& box) {
            ShownAlert shown;
            shown.message = box.text();
            shown.informativeText = box.informativeText();
            shown.icon = box.icon();
            for (auto* button : box.buttons()) {
                // Without the mark of the button's key.
                shown.buttons << button->text().remove(QLatin1Char('&'));
                // The tests expect the bare letter, such as "R", and not the "Alt+R" that Qt
                // derives from an "&" in the text.
                shown.shortcuts << button->shortcut().toString();
                const auto* push = qobject_cast<QPushButton*>(button);
                shown.anyAutoDefault = shown.anyAutoDefault || push->autoDefault();
            }
            shown.escapeIsFirst = !box.buttons().isEmpty() && box.escapeButton() == box.buttons().front();
            if (box.defaultButton())
                shown.defaultButton = box.defaultButton()->text().remove(QLatin1Char('&'));
            if (box.checkBox())
                shown.checkBox = box.checkBox()->text().remove(QLatin1Char('&'));
            // The local record has the same name as the fixture's list, hence the explicit this.
            this->shown.push_back(shown);
            answer(box);
        }));
    }
    // The installed function holds a pointer to this fixture, so it must be gone before the
    // fixture is.
    void TearDown() override { setTaskErrorAlertPresenter(nullptr); }

    // Clicks the button of that title, after ticking the checkbox when asked to.
    void answerWith(const QString& title, bool tick) {
        // Title and tick are captured by value, because the function runs later, after
        // answerWith() has returned.
        answer = [title, tick](QMessageBox& box) {
            // A tick is skipped silently when there is no checkbox, so a case may ask for one on
            // an alert that does not offer it.
            if (tick && box.checkBox())
                box.checkBox()->setChecked(true);
            for (auto* button : box.buttons()) {
                // text() returns a copy, so taking out the "&" does not change the button. If no
                // title matches, nothing is clicked.
                if (button->text().remove(QLatin1Char('&')) == title)
                    button->click();
            }
        };
    }

    // Declared first, so it is built before and destroyed after the other members: widgets need a
    // running QApplication object.
    test::WidgetApplication app;
    // Does nothing until a test sets its own answer, so a box would then end without a click.
    std::function<void(QMessageBox&)> answer = [](QMessageBox&) {};
    std::vector<ShownAlert> shown;
};

TEST_F(AlertRunnerTest, TheAlertsAsShown) {
    // EACCES reads "Permission denied"; the second alert combines it with a description and a
    // path.
    const auto error = std::make_exception_ptr(TovraError::posix(EACCES));
    answerWith("Abort", false);
    AbortRetryTaskError<NoteTask>("Can't copy \"a\"", std::nullopt, std::nullopt, nullptr, onAbort, onRetry)
        .fix();
    AbortRetrySkipTaskError<NoteTask>("Can't read \"a\"", "While copying", "/src/a", error, true, onAbort,
                                      onRetry, onSkip)
        .fix();
    AbortSkipTaskError<NoteTask>("Can't list", std::nullopt, "/src", nullptr, false, onAbort, onSkip).fix();
    TrashUnsupportedTaskError<NoteTask>("a", false, onAbort, onDelete, onSkip).fix();

    // One record per alert, in the order of the calls above; the checks below rely on that order.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].message, "Can't copy \"a\"");
    EXPECT_EQ(shown[0].informativeText, "");
    EXPECT_EQ(shown[0].buttons, (QStringList{"Abort", "Retry"}));
    EXPECT_EQ(shown[0].shortcuts, (QStringList{"", "R"}));
    // No checkbox is made for this kind, while the next alert, built with true, has one.
    EXPECT_EQ(shown[0].checkBox, std::nullopt);
    EXPECT_EQ(shown[1].informativeText, "While copying\nPermission denied.\n\nFull path: /src/a");
    EXPECT_EQ(shown[1].buttons, (QStringList{"Abort", "Retry", "Skip"}));
    EXPECT_EQ(shown[1].shortcuts, (QStringList{"", "R", "S"}));
    EXPECT_EQ(shown[1].checkBox, QString("Apply to all"));
    EXPECT_EQ(shown[2].informativeText, "Full path: /src");
    EXPECT_EQ(shown[2].buttons, (QStringList{"Abort", "Skip"}));
    EXPECT_EQ(shown[2].checkBox, std::nullopt);
    EXPECT_EQ(shown[3].message, "Can't move \"a\" to the Trash");
    EXPECT_EQ(shown[3].informativeText,
              "Trash is not supported on this volume.\nYou can delete \"a\" permanently instead.");
    EXPECT_EQ(shown[3].buttons, (QStringList{"Abort", "Delete permanently", "Skip"}));
    EXPECT_EQ(shown[3].shortcuts, (QStringList{"", "D", "S"}));
    // Auto-default has to be off for every button. Otherwise a button with the focus would become
    // the default one, and Return would press it instead of the intended button.
    for (const auto& alert : shown) {
        EXPECT_TRUE(alert.escapeIsFirst) << alert.message.toStdString();
        EXPECT_FALSE(alert.anyAutoDefault) << alert.message.toStdString();
    }
    // Return goes on without touching anything: Skip where offered, else Retry.
    EXPECT_EQ(shown[0].defaultButton, "Retry");
    EXPECT_EQ(shown[1].defaultButton, "Skip");
    EXPECT_EQ(shown[2].defaultButton, "Skip");
    EXPECT_EQ(shown[3].defaultButton, "Skip");
    // The caution icon of the first three alerts appears as Qt's warning icon.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shown[i].icon, QMessageBox::Warning);
}

TEST_F(AlertRunnerTest, AnswersThroughTheAlert) {
    const auto retrySkip = [](bool show) {
        return std::make_shared<AbortRetrySkipTaskError<NoteTask>>("m", std::nullopt, std::nullopt, nullptr,
                                                                   show, onAbort, onRetry, onSkip);
    };
    const auto trash = [](bool show) {
        return std::make_shared<TrashUnsupportedTaskError<NoteTask>>("f", show, onAbort, onDelete, onSkip);
    };
    struct Case {
        std::shared_ptr<AsyncTaskError> error;
        const char* button;
        bool tick;
        std::string expected;
    };
    // The same rules as with the scripted presenter, now from a real checkbox and a real click.
    // With retrySkip(false) the tick finds no checkbox, so Skip gives "pause skip false".
    const Case cases[] = {
        {retrySkip(true), "Abort", true, "abort aborted"},
        {retrySkip(true), "Retry", true, "pause retry"},
        {retrySkip(true), "Skip", true, "pause skip true"},
        {retrySkip(true), "Skip", false, "pause skip false"},
        {retrySkip(false), "Skip", true, "pause skip false"},
        {trash(true), "Delete permanently", true, "pause delete true"},
        {trash(false), "Delete permanently", true, "pause delete false"},
        {trash(true), "Skip", false, "pause skip false"},
        {trash(true), "Abort", false, "abort aborted"},
    };
    for (const auto& c : cases) {
        answerWith(c.button, c.tick);
        EXPECT_EQ(describe(c.error->fix()), c.expected) << c.button << " " << c.tick;
    }
}

// Return answers the default button and Escape Abort, whichever button has the focus; an alert closed from
// outside answers Abort too.
TEST_F(AlertRunnerTest, KeysAndClosing) {
    // These errors are shared by several cases below, so the same alert is built and answered more
    // than once.
    const auto retry = std::make_shared<AbortRetryTaskError<NoteTask>>("m", std::nullopt, std::nullopt,
                                                                       nullptr, onAbort, onRetry);
    const auto retrySkip = std::make_shared<AbortRetrySkipTaskError<NoteTask>>(
        "m", std::nullopt, std::nullopt, nullptr, true, onAbort, onRetry, onSkip);
    const auto skip = std::make_shared<AbortSkipTaskError<NoteTask>>("m", std::nullopt, std::nullopt, nullptr,
                                                                     true, onAbort, onSkip);
    const auto trash =
        std::make_shared<TrashUnsupportedTaskError<NoteTask>>("f", true, onAbort, onDelete, onSkip);
    // The checkbox is never ticked here, so the Skip cases end in false although the alerts offer
    // "apply to all".
    const struct {
        std::shared_ptr<AsyncTaskError> error;
        int key;
        bool focusFirst;
        std::string expected;
    } cases[] = {
        {retry, Qt::Key_Return, false, "pause retry"},
        {retry, Qt::Key_Enter, true, "pause retry"},
        {retry, Qt::Key_Escape, false, "abort aborted"},
        {retrySkip, Qt::Key_Return, true, "pause skip false"},
        {retrySkip, Qt::Key_Escape, false, "abort aborted"},
        {skip, Qt::Key_Return, true, "pause skip false"},
        {skip, Qt::Key_Escape, false, "abort aborted"},
        {trash, Qt::Key_Return, true, "pause skip false"},
        {trash, Qt::Key_Escape, false, "abort aborted"},
    };
    for (const auto& c : cases) {
        // Capturing by reference is fine because fix() calls the function within the same round of
        // the loop; it is replaced before it is used again.
        answer = [&](QMessageBox& box) {
            // The box has to be visible, since QDialog lets Return press the default button only
            // when that button is shown.
            box.show();
            QWidget* target = &box;
            // The first button is Abort. Being neither default nor auto-default, it ignores
            // Return, and Qt passes the key on to the box, which presses its default button. So
            // Enter with the focus on Abort still gives "pause retry".
            if (c.focusFirst) {
                box.buttons().front()->setFocus();
                target = box.buttons().front();
            }
            QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
            QApplication::sendEvent(target, &key);
        };
        EXPECT_EQ(describe(c.error->fix()), c.expected) << c.key << " " << c.focusFirst;
    }

    // Ends the dialog without any button having been clicked, so there is no choice to read and
    // the answer falls back to Abort.
    answer = [](QMessageBox& box) { box.done(0); };
    EXPECT_EQ(describe(retry->fix()), "abort aborted");
}

} // namespace
} // namespace tovra
