#pragma once

#include "TovraApi/Core/InternalComponent.h"
#include "TovraApi/UI/GlobalAction.h"
#include "TovraApi/UI/TerminalAction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tovra {

class AppShell;
class WindowOpener;

// What the application actions reach of the running application. running() looks the application up at
// each use (none before it starts or after it has gone); tests put in fakes.
struct ApplicationActionsEnvironment {
    std::function<AppShell*()> shell;
    std::function<WindowOpener*()> opener;
    // Shows the About box with the text, on the window (null: none).
    std::function<void(QWidget* parent, const std::string& text)> showAbout;
    // Asks what every quit asks first (the editors' save checks, the tasks question); false when the user
    // kept the program running. None: nothing to ask.
    std::function<bool()> mayQuit;
    // Ends the application with the status, without saving the windows' state; the running application
    // ends its event loop (its quit, the editors' texts kept), a process without one ends at once (_Exit).
    std::function<void(int)> exit;

    static ApplicationActionsEnvironment running();
};

// "core.about": the About box with the application's name and version, on the front-most main window.
class AboutAction final : public GlobalAction {
public:
    explicit AboutAction(ApplicationActionsEnvironment environment) : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.about"; }
    std::string name() const override { return "About"; }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

    // "Tovra" and the version, as the box shows them.
    static std::string text();

private:
    ApplicationActionsEnvironment m_environment;
};

// "core.window.new": a new main window in the default state, whichever window is active.
class NewWindowAction final : public GlobalAction, public TerminalAction {
public:
    explicit NewWindowAction(ApplicationActionsEnvironment environment)
        : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.window.new"; }
    std::optional<std::string> deprecatedId() const override { return "core.new.window"; }
    std::string name() const override { return "New Window"; }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    ApplicationActionsEnvironment m_environment;
};

// "core.state.reset": asks what every quit asks (the editors' texts are saved or kept, a Cancel cancels the
// reset), then every entry of the persisted state back to its default, written out, and the application
// ends with status 0 without saving its windows' state.
class ResetStateAction final : public GlobalAction, public InternalComponent {
public:
    explicit ResetStateAction(ApplicationActionsEnvironment environment)
        : m_environment(std::move(environment)) {}

    std::string id() const override { return "core.state.reset"; }
    std::optional<std::string> deprecatedId() const override { return "core.reset.state"; }
    std::string name() const override { return "Reset State and Exit"; }
    std::string shortName() const override { return "Reset State"; }
    std::string menuName() const override { return name(); }
    void apply() const override;
    using GlobalAction::apply;
    using GlobalAction::isApplicable;

private:
    ApplicationActionsEnvironment m_environment;
};

// "core.queue": the task-queue popover at the window's task progress bar; nothing for an empty queue or a
// window without a connected bar.
class ShowOperationQueueAction final : public Action {
public:
    std::string id() const override { return "core.queue"; }
    std::optional<std::string> deprecatedId() const override { return "core.show.operation.queue"; }
    std::string name() const override { return "Show Queue"; }
    std::string shortName() const override { return "Queue"; }
    std::string menuName() const override { return name(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// About, Show Queue, Reset State and New Window, in the order the actions panel lists them.
std::vector<std::shared_ptr<Action>> makeApplicationActions(
    const ApplicationActionsEnvironment& environment = ApplicationActionsEnvironment::running());

} // namespace tovra
