#pragma once

#include "TovraApi/UI/GlobalAction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace tovra {

class Updater;
class Workspace;

// The product's addresses.
namespace HelpAddresses {
inline constexpr const char* website = "https://tovra.dovel.org";
inline constexpr const char* documentation = "https://tovra.dovel.org/docs";
inline constexpr const char* changelog = "https://tovra.dovel.org/changelog/";
inline constexpr const char* supportPage = "https://tovra.dovel.org/support";
inline constexpr const char* feedback = "tovra@dovel.org";
} // namespace HelpAddresses

// What the help actions reach of the running application; tests put in fakes.
struct HelpEnvironment {
    // The workspace that opens pages and mail; null when there is none.
    std::function<std::shared_ptr<Workspace>()> workspace;
    // The front-most main window, null when none is open.
    std::function<QWidget*()> frontWindow;
    // Runs a modal alert.
    std::function<void(QMessageBox& alert)> runAlert;
    // Opens a new tutorial window.
    std::function<void()> showTutorial;
    std::function<std::shared_ptr<Updater>()> updater;

    static HelpEnvironment running();

    // Opens the address through the workspace; a failure shows the "Can't open" alert with the reason.
    void openPage(const std::string& uri) const;
    // Writes -1 to the support prompt's counter (it never returns) and opens the support page.
    void supportStep() const;
};

// "core.feedback": a new mail to the feedback address through the mail client, or an alert naming the
// address when there is none.
class SubmitFeedbackAction final : public GlobalAction {
public:
    explicit SubmitFeedbackAction(HelpEnvironment environment) : m_environment(std::move(environment)) {}
    std::string id() const override { return "core.feedback"; }
    std::optional<std::string> deprecatedId() const override { return "beta.submit.feedback"; }
    std::string name() const override { return "Submit Feedback"; }
    std::string shortName() const override { return "Feedback"; }
    std::string menuName() const override { return "Submit Feedback\u2026"; }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

    // The alert's informative text.
    static std::string noMailClientText();

private:
    HelpEnvironment m_environment;
};

// "core.patreon": the support step.
class PatreonAction final : public GlobalAction {
public:
    explicit PatreonAction(HelpEnvironment environment) : m_environment(std::move(environment)) {}
    std::string id() const override { return "core.patreon"; }
    std::string name() const override { return "Become a Patron!"; }
    std::string shortName() const override { return "Patreon"; }
    std::string menuName() const override { return name(); }
    void apply() const override { m_environment.supportStep(); }
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    HelpEnvironment m_environment;
};

// A help action that opens one page of the web site.
class WebPageAction : public GlobalAction {
public:
    WebPageAction(HelpEnvironment environment, std::string uri)
        : m_environment(std::move(environment)), m_uri(std::move(uri)) {}
    void apply() const override { m_environment.openPage(m_uri); }
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    HelpEnvironment m_environment;
    std::string m_uri;
};

// "core.documentation": the documentation.
class DocumentationAction final : public WebPageAction {
public:
    explicit DocumentationAction(HelpEnvironment environment)
        : WebPageAction(std::move(environment), HelpAddresses::documentation) {}
    std::string id() const override { return "core.documentation"; }
    std::string name() const override { return "Documentation"; }
};

// "core.changelog": the change log.
class ChangelogAction final : public WebPageAction {
public:
    explicit ChangelogAction(HelpEnvironment environment)
        : WebPageAction(std::move(environment), HelpAddresses::changelog) {}
    std::string id() const override { return "core.changelog"; }
    std::string name() const override { return "Changelog"; }
};

// "core.tutorial": a further tutorial window.
class TutorialAction final : public GlobalAction {
public:
    explicit TutorialAction(HelpEnvironment environment) : m_environment(std::move(environment)) {}
    std::string id() const override { return "core.tutorial"; }
    std::string name() const override { return "Tutorial"; }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    HelpEnvironment m_environment;
};

// "core.updates": a check for updates, with the front window as parent; runs without any window too.
class CheckForUpdatesAction final : public GlobalAction {
public:
    explicit CheckForUpdatesAction(HelpEnvironment environment) : m_environment(std::move(environment)) {}
    std::string id() const override { return "core.updates"; }
    std::optional<std::string> deprecatedId() const override { return "core.check.for.updates"; }
    std::string name() const override { return "Check for Updates"; }
    std::string shortName() const override { return "Updates"; }
    std::string menuName() const override { return "Check for Updates\u2026"; }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    HelpEnvironment m_environment;
};

// "core.update.settings": the update settings as a sheet on the context's window.
class UpdateSettingsAction final : public Action {
public:
    explicit UpdateSettingsAction(HelpEnvironment environment) : m_environment(std::move(environment)) {}
    std::string id() const override { return "core.update.settings"; }
    std::optional<std::string> deprecatedId() const override { return "core.change.update.check.status"; }
    std::string name() const override { return "Update Settings"; }
    std::string menuName() const override { return "Update Settings\u2026"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    HelpEnvironment m_environment;
};

// Feedback, Tutorial, Documentation, Changelog, the support page, Check for Updates and Update Settings.
std::vector<std::shared_ptr<Action>>
makeHelpActions(const HelpEnvironment& environment = HelpEnvironment::running());

// Installs the tutorial and the support prompt as the windows a launch brings up.
void installHelpLaunchPrompts();

} // namespace tovra
