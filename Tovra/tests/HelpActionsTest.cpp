/*
 * Runs the help actions, the system updater, the update settings sheet, the tutorial and the
 * support prompt against fakes that record requests instead of acting on the desktop. Actions
 * reach the fakes through a HelpEnvironment whose callbacks read the fixture's members at the time
 * of the call, so a test can change a member between two runs. Settings are written through the
 * dialogs or updater and read back through TovraState, the store or a second object. The last test
 * leaves the fixture and uses the workspace that Workspace::make returns, with a search path that
 * holds no programs.
 */
#include "Tovra/Shell/HelpActions.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Shell/PatreonViewController.h"
#include "Tovra/Shell/TutorialWindowController.h"
#include "Tovra/Shell/UpdateSettingsWindowController.h"
#include "Tovra/Shell/Updater.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/tests/StandardStoreFixture.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/UI/ActionContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tovra {
namespace {

// Records what it is asked to open; answers every request with failure.
class PageRecordingWorkspace final : public Workspace {
public:
    void openWithDefaultApplications(const std::vector<std::string>&, Completion done) override {
        // The completion runs before the method returns, so a test can look at the alerts right
        // after applying an action, without turning the event loop.
        done(failure);
    }
    void openWithApplication(const std::string&, const std::vector<std::string>&, Completion done) override {
        done(failure);
    }
    void openUri(const std::string& uri, Completion done) override {
        calls.push_back(uri);
        done(failure);
    }
    void composeMail(const std::string& address, const std::string& subject, Completion done) override {
        // The mail is kept as one string in the same list as the opened pages. Nothing is
        // percent-encoded, so the space in the subject "Tovra Feedback" stays a space.
        calls.push_back("mailto:" + address + "?subject=" + subject);
        done(failure);
    }
    std::vector<std::string> calls;
    // Empty by default, which the actions take as success. Any other text is the reason passed to
    // the completion, and it stays in force until a test clears it.
    std::string failure;
};

// An updater that answers from fields.
class FakeUpdater final : public Updater {
public:
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    std::set<std::string> allowedChannels() const override { return {}; }
    void checkForUpdates(QWidget* parent) override { checks.push_back(parent); }
    bool automatic = false;
    // The parent of each check in call order; a null entry is a check that ran without a window.
    std::vector<QWidget*> checks;
};

// The message, informative text and buttons of an alert.
std::string describe(QMessageBox& alert) {
    // The parts are joined with "|", so a message A with the informative text B and one Close
    // button becomes "A|B|Close", and a test compares the whole alert at once.
    std::string text = alert.text().toStdString() + "|" + alert.informativeText().toStdString();
    for (const auto* button : alert.buttons())
        text += "|" + button->text().toStdString();
    return text;
}

// Owns the fakes and recordings that the callbacks of environment() reach through this, so no
// action may be run after the fixture is gone.
class HelpActionsTest : public test::StandardStoreFixture {
protected:
    // Closed windows release their controllers on the event loop, before the application object goes.
    void TearDown() override {
        // Comes before the base class's TearDown, so whatever these events trigger still runs
        // while the base fixture is set up.
        QCoreApplication::sendPostedEvents();
        StandardStoreFixture::TearDown();
    }
    HelpEnvironment environment() {
        HelpEnvironment help;
        // Reads the member on each call rather than keeping a copy: a test that sets workspace to
        // null makes the next action find no workspace.
        help.workspace = [this]() -> std::shared_ptr<Workspace> { return workspace; };
        help.frontWindow = []() -> QWidget* { return nullptr; };
        // Describes the alert instead of running it. A modal alert would wait for a click and hang
        // the test.
        help.runAlert = [this](QMessageBox& alert) { alerts.push_back(describe(alert)); };
        help.showTutorial = [this] { ++tutorials; };
        help.updater = [this] { return updater; };
        return help;
    }
    std::shared_ptr<Action> find(const std::string& id) {
        // Builds a new set of actions for each search, so nothing kept inside an action carries
        // over to the next run; what the tests compare lives in the fixture.
        for (const auto& action : makeHelpActions(environment()))
            if (action->id() == id)
                return action;
        ADD_FAILURE() << id;
        return nullptr;
    }
    void apply(const std::string& id) {
        // Null both for an unknown id and for an action that is not a GlobalAction. A failed
        // ASSERT leaves this helper only, and the calling test goes on with its next line.
        const auto action = std::dynamic_pointer_cast<GlobalAction>(find(id));
        ASSERT_NE(action, nullptr) << id << " runs without a window";
        ASSERT_TRUE(action->isApplicable());
        action->apply();
    }

    // Declared before the other members, so it is built before them and destroyed after them.
    test::WidgetApplication app;
    platform::ScopedLogCapture log;
    std::shared_ptr<PageRecordingWorkspace> workspace = std::make_shared<PageRecordingWorkspace>();
    std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
    std::vector<std::string> alerts;
    int tutorials = 0;
};

// In the format of describe(): message, informative text, then the single button.
const std::string noMailAlert = "Can't open a mail client|Tovra can't find the default email client.\n"
                                "Please send the feedback to \"tovra@dovel.org\".|Close";

TEST_F(HelpActionsTest, FeedbackWritesAMailOrNamesTheAddress) {
    apply("core.feedback");
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"mailto:tovra@dovel.org?subject=Tovra Feedback"}));
    EXPECT_TRUE(alerts.empty());

    // The reason goes to the log, while the alert keeps its fixed text with the address to write
    // to.
    workspace->failure = "No application is set to open \"mailto\" addresses";
    apply("core.feedback");
    EXPECT_EQ(alerts, std::vector<std::string>{noMailAlert});
    // The log adds the program's name itself.
    EXPECT_EQ(log.sink().texts(),
              std::vector<std::string>{"can't write the feedback mail: No application is set "
                                       "to open \"mailto\" addresses"});

    workspace = nullptr;
    apply("core.feedback");
    // The alerts add up over the test: one from the failed mail above and one from the missing
    // workspace.
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(HelpActionsTest, PagesOpenOnTheWebSiteAndFailuresShowTheCantOpenAlert) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"core.documentation", "https://tovra.dovel.org/docs"},
        {"core.changelog", "https://tovra.dovel.org/changelog/"},
        {"core.patreon", "https://tovra.dovel.org/support"},
    };
    for (const auto& [id, uri] : cases) {
        SCOPED_TRACE(id);
        // The recordings belong to the fixture and outlast a round. Without clearing them, the
        // second page would be compared with a list that still holds the first.
        workspace->calls.clear();
        workspace->failure.clear();
        alerts.clear();
        apply(id);
        EXPECT_EQ(workspace->calls, std::vector<std::string>{uri});
        EXPECT_TRUE(alerts.empty()) << "opened";

        workspace->failure = "Operation not supported";
        apply(id);
        // The address stands in the message and the workspace's reason in the informative text.
        // The list was empty before this run, so the comparison also shows that one failure gives
        // one alert.
        EXPECT_EQ(alerts, std::vector<std::string>{"Can't open " + uri + "|Operation not supported|Close"});
    }
    // The support page switches the prompt off for good.
    EXPECT_EQ(TovraState::supportPromptLaunches().value(), -1);

    // Without a workspace the alert says so too.
    alerts.clear();
    workspace = nullptr;
    apply("core.documentation");
    ASSERT_EQ(alerts.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the reason after "|" open.
    EXPECT_EQ(alerts[0].rfind("Can't open https://tovra.dovel.org/docs|", 0), 0u) << alerts[0];
}

TEST_F(HelpActionsTest, EachTutorialRunOpensAWindowAndUpdatesRunWithoutAWindow) {
    apply("core.tutorial");
    apply("core.tutorial");
    // The second run is counted too, so the action does not hold back while an earlier tutorial
    // may be open.
    EXPECT_EQ(tutorials, 2);
    apply("core.updates");
    // One entry that is null: the check ran once, and it was given no parent window.
    EXPECT_EQ(updater->checks, std::vector<QWidget*>{nullptr});
}

TEST_F(HelpActionsTest, TheSystemUpdaterOffersBetaChannelsToBetaUsersAndSaysWhereUpdatesComeFrom) {
    std::vector<std::string> shown;
    // The alert runner is passed in, so the message of checkForUpdates ends up in the list instead
    // of on the screen.
    SystemUpdater system([&](QMessageBox& alert) { shown.push_back(describe(alert)); });
    EXPECT_TRUE(system.allowedChannels().empty());
    // The same updater object is asked before and after each change, which shows that the channels
    // follow the setting at each call and are not fixed on construction.
    TovraState::isBetaUser().setValue(true);
    EXPECT_EQ(system.allowedChannels(), (std::set<std::string>{"eap", "beta"}));
    TovraState::isBetaUser().setValue(false);
    EXPECT_TRUE(system.allowedChannels().empty());

    EXPECT_FALSE(system.automaticallyChecksForUpdates());
    system.setAutomaticallyChecksForUpdates(true);
    // A second updater sees the value written through the first, so the choice is kept outside the
    // object.
    EXPECT_TRUE(SystemUpdater().automaticallyChecksForUpdates());

    system.checkForUpdates(nullptr);
    EXPECT_EQ(shown,
              std::vector<std::string>{"Updates come from your system|Tovra is installed and updated by "
                                       "your system's package manager.|Close"});
}

TEST_F(HelpActionsTest, UpdateSettingsWriteOnApplyOnly) {
    QWidget parent;
    {
        // The block ends this dialog before the next one is built, so the second starts from the
        // stored settings and not from the controls changed here.
        UpdateSettingsWindowController dialog(updater, &parent);
        // The sheet says what the settings do on Linux: nothing.
        QStringList texts;
        for (const auto* label : dialog.sheet()->findChildren<QLabel*>())
            texts.push_back(label->text());
        EXPECT_TRUE(texts.join('\n').contains("updated by your system's package manager"))
            << texts.join('\n').toStdString();
        // Index 0 is the choice of a user without beta updates and index 1 that of a beta user, as
        // the checks after applying show.
        EXPECT_EQ(dialog.updateChannelButton()->currentIndex(), 0);
        EXPECT_FALSE(dialog.checkForUpdatesSwitch()->isChecked());
        dialog.updateChannelButton()->setCurrentIndex(1);
        dialog.checkForUpdatesSwitch()->setChecked(true);
        // Both controls were changed before this, so the two checks below would catch a control
        // that writes at once instead of waiting for Apply.
        dialog.onCancelButtonPressed();
        EXPECT_FALSE(store().object("core.isBetaUser"));
        EXPECT_FALSE(updater->automatic);
    }
    UpdateSettingsWindowController dialog(updater, &parent);
    dialog.updateChannelButton()->setCurrentIndex(1);
    dialog.checkForUpdatesSwitch()->setChecked(true);
    dialog.onApplyButtonPressed();
    EXPECT_TRUE(TovraState::isBetaUser().value());
    EXPECT_TRUE(updater->automatic);
    // The next dialog shows what was written.
    UpdateSettingsWindowController again(updater, &parent);
    EXPECT_EQ(again.updateChannelButton()->currentIndex(), 1);
    EXPECT_TRUE(again.checkForUpdatesSwitch()->isChecked());
}

TEST_F(HelpActionsTest, UpdateSettingsOpenAsASheetOnTheWindowAndLeaveTheRegistryWhenClosed) {
    // The registry is shared by the whole process, so the test compares with the count at the
    // start instead of expecting a fixed number.
    const auto before = TovraWindowController::registeredControllers().size();
    // Passes a context itself, because the fixture's apply() accepts only actions that run without
    // one.
    find("core.update.settings")->apply(ActionContext(nullptr, nullptr, nullptr));
    // This copy and the pointer below keep the controller alive to the end of the test. The last
    // size check therefore shows that it left the registry, not merely that it was destroyed.
    const auto controllers = TovraWindowController::registeredControllers();
    ASSERT_EQ(controllers.size(), before + 1);
    const auto dialog = std::dynamic_pointer_cast<UpdateSettingsWindowController>(controllers.back());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->sheet()->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, so the test does not depend on the window having the keyboard
    // focus.
    QCoreApplication::sendEvent(dialog->sheet(), &escape);
    // Naming the event type makes Qt carry out pending deleteLater calls here, although no event
    // loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TovraWindowController::registeredControllers().size(), before);
    EXPECT_FALSE(store().object("core.isBetaUser"));
}

// Return applies whichever control has the keyboard, also after the focus left the Apply button.
TEST_F(HelpActionsTest, ReturnAppliesTheUpdateSettingsFromAnyControl) {
    const std::vector<std::pair<const char*, std::function<QWidget*(UpdateSettingsWindowController&)>>>
        controls{
            {"apply", [](UpdateSettingsWindowController& d) { return d.applyButton(); }},
            {"switch", [](UpdateSettingsWindowController& d) { return d.checkForUpdatesSwitch(); }},
            {"channel", [](UpdateSettingsWindowController& d) { return d.updateChannelButton(); }},
            {"cancel",
             [](UpdateSettingsWindowController& d) -> QWidget* {
                 // The Cancel button is found by its label. If no button matches, the null result
                 // stops the test at the assertion on target.
                 for (auto* button : d.sheet()->findChildren<QPushButton*>())
                     if (button->text() == "Cancel")
                         return button;
                 return nullptr;
             }},
        };
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        // Each round applies true, so without this reset a later round would pass on the value
        // left by the one before.
        updater->automatic = false;
        find("core.update.settings")->apply(ActionContext(nullptr, nullptr, nullptr));
        const auto dialog = std::dynamic_pointer_cast<UpdateSettingsWindowController>(
            TovraWindowController::registeredControllers().back());
        ASSERT_NE(dialog, nullptr);
        // A widget gets the keyboard focus only in an active window, and activation arrives
        // asynchronously from the window system.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->sheet(), platform::test::waitLimitMs));
        // Turns null when the sheet is deleted, so the checks after Return can tell a deleted
        // sheet from a hidden one without touching freed memory.
        const QPointer<SheetWindow> sheet = dialog->sheet();
        dialog->checkForUpdatesSwitch()->setChecked(true);
        QWidget* target = control(*dialog);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == target; },
                                    platform::test::waitLimitMs));
        QTest::keyClick(target, Qt::Key_Return);
        // Holds for the Cancel button as well: with the focus there, Return still applies the
        // settings.
        EXPECT_TRUE(updater->automatic);
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        // Ends the round even if Return did not close the sheet, so that no open sheet takes the
        // focus from the next one.
        if (sheet)
            sheet->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HelpActionsTest, TutorialPagesGoBackAndForthAndTheLastCloses) {
    std::vector<std::string> shown;
    const auto tutorial = TovraWindowController::create<TutorialWindowController>(
        QStringList{"one", "two", "three"}, [&](QMessageBox& alert) { shown.push_back(describe(alert)); });
    tutorial->showWindow();
    const auto state = [&] {
        // Gives page index, label of the next button and, unless that button is hidden,
        // "previous". The middle of three pages reads "1 Next previous".
        return std::to_string(tutorial->pages()->currentIndex()) + " " +
               tutorial->nextButton()->text().toStdString() +
               (tutorial->previousButton()->isHidden() ? "" : " previous");
    };
    EXPECT_EQ(state(), "0 Next");
    EXPECT_TRUE(tutorial->nextButton()->isDefault());
    // On the first page going back changes nothing: the index stays 0 and does not wrap to the
    // last page.
    tutorial->onPreviousButtonPressed();
    EXPECT_EQ(state(), "0 Next");
    tutorial->onNextButtonPressed();
    EXPECT_EQ(state(), "1 Next previous");
    tutorial->onNextButtonPressed();
    // Index 2 is the last of the three pages, so the next button now closes the window.
    EXPECT_EQ(state(), "2 Close previous");
    tutorial->onPreviousButtonPressed();
    EXPECT_EQ(state(), "1 Next previous");

    // The greeting comes in a later turn of the event loop.
    tutorial->onTovraIconPressed();
    EXPECT_TRUE(shown.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, std::vector<std::string>{
                         "You found an easter egg (^_^)b|You are awesome. Have a good day!|Close"});

    // The tutorial stood on page 1, so this press reaches page 2 and the following one closes.
    tutorial->onNextButtonPressed();
    const std::weak_ptr<TutorialWindowController> gone = tutorial;
    tutorial->onNextButtonPressed();
    EXPECT_FALSE(tutorial->window()->isVisible());
    const auto registered = TovraWindowController::registeredControllers();
    // The variable tutorial still holds the controller, so lock() returns it, and a count of 0
    // means that the registry has let go of it.
    EXPECT_EQ(std::count(registered.begin(), registered.end(), gone.lock()), 0);
}

TEST_F(HelpActionsTest, TheSupportPromptsAnswersRewriteTheCounter) {
    struct Case {
        const char* what;
        std::function<void(PatreonViewController&)> answer;
        // The value expected after the answer. Each round starts at 3, which differs from both -1
        // and 0, so a rewritten counter can be told from an untouched one.
        std::int64_t counter;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases{
        {"support",
         [](auto& prompt) { prompt.becomePatreonButton()->click(); },
         -1,
         {"https://tovra.dovel.org/support"}},
        {"ask me later", [](auto& prompt) { prompt.askMeLaterButton()->click(); }, 0, {}},
        {"no thanks", [](auto& prompt) { prompt.noThanksButton()->click(); }, -1, {}},
        {"Ctrl+W",
         [](auto& prompt) {
             // Closing the window by keyboard is not an answer, so the counter keeps its 3.
             QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("w"));
             QCoreApplication::sendEvent(prompt.window(), &key);
         },
         3,
         {}},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.what);
        TovraState::supportPromptLaunches().setValue(3);
        workspace->calls.clear();
        const auto retainer = std::make_shared<RetainerService>();
        std::weak_ptr<PatreonViewController> weak;
        {
            // The only strong reference of the test ends with this block. That the prompt is still
            // there afterwards shows that showing it made something else keep it, and the
            // retainer's count of 0 at the end shows the release.
            const auto prompt = std::make_shared<PatreonViewController>(environment(), retainer);
            prompt->show();
            EXPECT_EQ(prompt->window()->windowTitle(), "Tovra");
            weak = prompt;
        }
        ASSERT_FALSE(weak.expired());
        // The temporary from lock() lasts to the end of this statement, so the prompt cannot be
        // destroyed while its own button handler runs, and it no longer holds it at the next line.
        check.answer(*weak.lock());
        EXPECT_TRUE(weak.expired()) << "the closed prompt is released";
        EXPECT_EQ(TovraState::supportPromptLaunches().value(), check.counter);
        EXPECT_EQ(workspace->calls, check.opened);
        EXPECT_EQ(retainer->count(), 0u);
    }
}

TEST(WorkspaceMailTest, WithoutXdgEmailOnThePathTheMailFailsWithAReason) {
    test::WidgetApplication app;
    test::TempFolder empty;
    // Kept to be put back below, since the variable belongs to the whole process and later tests
    // need it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty.path()));
    // Empty until the completion runs, which tells a missing answer from one with an empty text.
    std::optional<std::string> answer;
    Workspace::make()->composeMail("tovra@dovel.org", "Tovra Feedback",
                                   [&](const std::string& error) { answer = error; });
    // Runs the main queue until the answer is there, but no longer than the limit, so a lost
    // completion fails the test instead of hanging it.
    platform::MainQueue::shared().runUntil([&] { return answer.has_value(); }, platform::test::waitLimit);
    // Comes before the assertion, which would leave the test on failure with the search path still
    // changed.
    qputenv("PATH", path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "xdg-email is not installed");
}

} // namespace
} // namespace tovra
