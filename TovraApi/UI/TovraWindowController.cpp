#include "TovraApi/UI/TovraWindowController.h"

#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/UI/ApplicationMenuManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace tovra {

namespace {

std::vector<std::shared_ptr<TovraWindowController>>& registry() {
    // Never destroyed: windows must not be torn down after the application object is gone.
    static auto* controllers = new std::vector<std::shared_ptr<TovraWindowController>>;
    return *controllers;
}

} // namespace

namespace Internal {

// Follows a controller's window; a child of that window, so it goes with it.
class WindowObserver final : public QObject {
public:
    WindowObserver(QWidget* window, std::weak_ptr<TovraWindowController> controller)
        : QObject(window), m_controller(std::move(controller)) {}

    // Stops following: the controller has let go of the window.
    void detach() { m_controller.reset(); }

    // The window is being deleted (by Qt for Qt::WA_DeleteOnClose, or by its parent): the controller must
    // not delete it again, and it is closed for good.
    ~WindowObserver() override {
        if (const auto controller = m_controller.lock()) {
            controller->m_window = nullptr;
            TovraWindowController::unregisterController(*controller);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (const auto controller = m_controller.lock())
                controller->setupMenu();
        } else if (event->type() == QEvent::Close) {
            // The window may refuse to close. Let it decide first, then leave the registry only when it
            // accepted; the event counts as delivered.
            watched->event(event);
            if (event->isAccepted()) {
                if (const auto controller = m_controller.lock())
                    TovraWindowController::unregisterController(*controller);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::weak_ptr<TovraWindowController> m_controller;
};

} // namespace Internal

TovraWindowController::~TovraWindowController() {
    delete m_window.data();
}

void TovraWindowController::registerController(std::shared_ptr<TovraWindowController> controller) {
    registry().push_back(std::move(controller));
}

void TovraWindowController::unregisterController(TovraWindowController& controller) {
    auto& controllers = registry();
    const auto found = std::find_if(controllers.begin(), controllers.end(),
                                    [&](const auto& registered) { return registered.get() == &controller; });
    if (found == controllers.end())
        return;
    auto kept = std::move(*found);
    controllers.erase(found);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [kept = std::move(kept)] {}, Qt::QueuedConnection);
}

std::vector<std::shared_ptr<TovraWindowController>> TovraWindowController::registeredControllers() {
    return registry();
}

void TovraWindowController::reloadConfiguration() {
    // A copy: a listener may open or close windows.
    for (const auto& controller : registeredControllers()) {
        if (auto* listener = dynamic_cast<ConfigurationListener*>(controller.get()))
            listener->reloadConfiguration();
    }
}

void TovraWindowController::setWindow(std::unique_ptr<QWidget> window) {
    if (m_window) {
        for (auto* observer : m_window->findChildren<Internal::WindowObserver*>(Qt::FindDirectChildrenOnly))
            observer->detach();
        delete m_window.data();
    }
    m_window = window.release();
    if (!m_window)
        return;
    // The observer is owned by the window (Qt parent ownership).
    m_window->installEventFilter(new Internal::WindowObserver(m_window.data(), weak_from_this()));
}

void TovraWindowController::setupMenu() {
    ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::generic(), {}, {});
}

} // namespace tovra
