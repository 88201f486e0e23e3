/*
 * Carries out the help commands and supplies the tutorial and support windows a launch brings up.
 * Each action works through its own copy of a HelpEnvironment, a set of callbacks that look up the
 * workspace, front window and updater when they are called, so an action made early still sees the
 * current state. Pages and mail go to the workspace, and a failure comes back as an error text
 * that ends in an alert. A callback may be empty or return null, and the code here tests for that
 * before using the result.
 */
#include "Tovra/Shell/HelpActions.h"

#include "Platform/Log/Log.h"
#include "Tovra/Config/Workspace.h"
#include "Tovra/Config/WorkspaceFailureAlert.h"
#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/LaunchPrompts.h"
#include "Tovra/Shell/PatreonViewController.h"
#include "Tovra/Shell/TutorialWindowController.h"
#include "Tovra/Shell/UpdateSettingsWindowController.h"
#include "Tovra/Shell/Updater.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/UI/WindowController.h"
#include "Tovra/UI/WindowModalAlert.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/WindowContext.h"

namespace tovra {

namespace {

// Builds a new running environment for each prompt, so it holds no state between launches.
class HelpLaunchPrompts final : public LaunchPrompts {
public:
    void showTutorial() override { HelpEnvironment::running().showTutorial(); }
    void showSupportPrompt() override {
        auto prompt = std::make_shared<PatreonViewController>(HelpEnvironment::running());
        prompt->show();
    }
};

} // namespace

// Only stores lambdas and looks nothing up itself, so it can be called before the global context
// or any window exists.
HelpEnvironment HelpEnvironment::running() {
    HelpEnvironment environment;
    environment.workspace = []() -> std::shared_ptr<Workspace> {
        // The test comes first because the context is only asked for its workspace once it has
        // been set.
        return Internal::isGlobalContextSet() ? globalContext()->findService<Workspace>() : nullptr;
    };
    environment.frontWindow = []() -> QWidget* {
        const AppDelegate* shell = AppDelegate::running();
        // Without a running delegate or an active window controller the result is null, and
        // callers then go on without a parent window.
        const auto front = shell ? shell->activeWindowController() : nullptr;
        return front ? front->nativeWindow() : nullptr;
    };
    environment.runAlert = [](QMessageBox& alert) { Alerts::run(alert); };
    environment.showTutorial = [] {
        TovraWindowController::create<TutorialWindowController>()->showWindow();
    };
    environment.updater = [] { return Updater::standard(); };
    return environment;
}

void HelpEnvironment::openPage(const std::string& uri) const {
    // The front window is taken before the page is requested, so a later failure is reported on
    // the window that was in front at that moment. The same reporter serves both ways to fail:
    // called directly when there is no workspace, or handed to openUri.
    auto report = alertWhenNotOpened(uri, frontWindow ? frontWindow() : nullptr, runAlert);
    const auto shared = workspace ? workspace() : nullptr;
    if (!shared) {
        report("No application can open addresses here");
        return;
    }
    shared->openUri(uri, std::move(report));
}

void HelpEnvironment::supportStep() const {
    // Written before the page is opened, so the counter stays at -1 even when opening fails.
    TovraState::supportPromptLaunches().setValue(-1);
    openPage(HelpAddresses::supportPage);
}

std::string SubmitFeedbackAction::noMailClientText() {
    return std::string("Tovra can't find the default email client.\nPlease send the feedback to \"") +
           HelpAddresses::feedback + "\".";
}

void SubmitFeedbackAction::apply() const {
    // Captures a copy of the environment, not the action, because the mail callback holds on to
    // this lambda and may run after the action is gone. Unlike in openPage, the front window is
    // looked up only when the alert is shown.
    const auto showAlert = [environment = m_environment] {
        const auto alert = Alerts::make(QMessageBox::Warning, QStringLiteral("Can't open a mail client"),
                                        QString::fromStdString(noMailClientText()), AlertButtonSet::close());
        makeWindowModal(*alert, environment.frontWindow ? environment.frontWindow() : nullptr);
        if (environment.runAlert)
            environment.runAlert(*alert);
    };
    const auto shared = m_environment.workspace ? m_environment.workspace() : nullptr;
    if (!shared) {
        showAlert();
        return;
    }
    shared->composeMail(HelpAddresses::feedback, "Tovra Feedback", [showAlert](const std::string& error) {
        // An empty error text means the mail was handed over, so there is nothing to show.
        if (error.empty())
            return;
        platform::logWarning("can't write the feedback mail: " + error);
        showAlert();
    });
}

void TutorialAction::apply() const {
    if (m_environment.showTutorial)
        m_environment.showTutorial();
}

void CheckForUpdatesAction::apply() const {
    // Without an updater the command does nothing; a null front window is still passed on.
    if (const auto updater = m_environment.updater ? m_environment.updater() : nullptr)
        updater->checkForUpdates(m_environment.frontWindow ? m_environment.frontWindow() : nullptr);
}

void UpdateSettingsAction::apply(const ActionContext& context) const {
    // The parent comes from the action's context instead of the environment's front window. Its
    // window() is the top-level widget that contains it, and without a context window the settings
    // open with no parent.
    QWidget* parent = context.window ? context.window->nativeWindow() : nullptr;
    const auto updater = m_environment.updater ? m_environment.updater() : nullptr;
    TovraWindowController::create<UpdateSettingsWindowController>(updater,
                                                                  parent ? parent->window() : nullptr)
        ->showWindow();
}

// Every action receives its own copy of the environment, so the argument need not outlive this
// call.
std::vector<std::shared_ptr<Action>> makeHelpActions(const HelpEnvironment& environment) {
    return {std::make_shared<SubmitFeedbackAction>(environment),
            std::make_shared<TutorialAction>(environment),
            std::make_shared<DocumentationAction>(environment),
            std::make_shared<ChangelogAction>(environment),
            std::make_shared<PatreonAction>(environment),
            std::make_shared<CheckForUpdatesAction>(environment),
            std::make_shared<UpdateSettingsAction>(environment)};
}

void installHelpLaunchPrompts() {
    LaunchPrompts::install(std::make_shared<HelpLaunchPrompts>());
}

} // namespace tovra
