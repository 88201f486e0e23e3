#include "Tovra/Shell/ApplicationActions.h"

#include "Tovra/Shell/AppDelegate.h"
#include "Tovra/Shell/RootViewController.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/State/WindowState.h"
#include "Tovra/Tasks/AsyncTaskViewController.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/Plugins/TovraApplication.h"
#include "TovraApi/UI/ActionContext.h"

#include <QMessageBox>
#include <cstdlib>

namespace tovra {

ApplicationActionsEnvironment ApplicationActionsEnvironment::running() {
    ApplicationActionsEnvironment environment;
    environment.shell = []() -> AppShell* { return AppDelegate::running(); };
    environment.opener = []() -> WindowOpener* { return AppDelegate::running(); };
    environment.showAbout = [](QWidget* parent, const std::string& text) {
        QMessageBox::about(parent, QStringLiteral("About Tovra"), QString::fromStdString(text));
    };
    environment.exit = [](int status) { std::_Exit(status); };
    return environment;
}

std::string AboutAction::text() {
    return "Tovra\nVersion " + TovraApplication::instance().version;
}

void AboutAction::apply() const {
    AppShell* shell = m_environment.shell ? m_environment.shell() : nullptr;
    const auto front = shell ? shell->activeWindowController() : nullptr;
    QWidget* parent = front ? front->nativeWindow() : nullptr;
    if (m_environment.showAbout)
        m_environment.showAbout(parent ? parent->window() : nullptr, text());
}

void NewWindowAction::apply() const {
    if (WindowOpener* opener = m_environment.opener ? m_environment.opener() : nullptr)
        opener->openNewWindow(TovraState::WindowState::makeDefault(StateContext::current()));
}

void ResetStateAction::apply() const {
    TovraState::resetAll();
    // Writes are coalesced on a queue: without this the reset may never reach the file.
    UserDefaults::standard()->synchronize();
    if (m_environment.exit)
        m_environment.exit(0);
}

void ShowOperationQueueAction::apply(const ActionContext& context) const {
    auto* window = dynamic_cast<WindowControllerImpl*>(context.window.get());
    if (!window)
        return;
    GoodProgressBar* bar = window->rootViewController().progressBar();
    const auto& services = window->environment().taskPopover;
    if (!bar || !bar->delegate() || !services.queue)
        return;
    AsyncTaskViewController::showPopover(bar, services);
}

std::vector<std::shared_ptr<Action>>
makeApplicationActions(const ApplicationActionsEnvironment& environment) {
    return {std::make_shared<AboutAction>(environment), std::make_shared<ShowOperationQueueAction>(),
            std::make_shared<ResetStateAction>(environment), std::make_shared<NewWindowAction>(environment)};
}

} // namespace tovra
