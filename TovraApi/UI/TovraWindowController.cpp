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

// Follows a controller's window; a child of that window, so it goes with it.
class WindowObserver final : public QObject {
public:
    WindowObserver(QWidget* window, std::weak_ptr<TovraWindowController> controller)
        : QObject(window), m_controller(std::move(controller)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            if (const auto controller = m_controller.lock())
                controller->setupMenu();
        } else if (event->type() == QEvent::Close) {
            if (const auto controller = m_controller.lock())
                unregister(controller);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void unregister(const std::shared_ptr<TovraWindowController>& controller) {
        auto& controllers = registry();
        const auto found = std::find(controllers.begin(), controllers.end(), controller);
        if (found == controllers.end())
            return;
        auto kept = std::move(*found);
        controllers.erase(found);
        // The window is inside its own close event: if the registry held the last reference, the
        // controller and its window go once the event is over.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [kept = std::move(kept)] {}, Qt::QueuedConnection);
    }

    std::weak_ptr<TovraWindowController> m_controller;
};

} // namespace

TovraWindowController::~TovraWindowController() = default;

void TovraWindowController::registerController(std::shared_ptr<TovraWindowController> controller) {
    registry().push_back(std::move(controller));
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
    m_window = std::move(window);
    if (!m_window)
        return;
    // The observer is owned by the window (Qt parent ownership).
    m_window->installEventFilter(new WindowObserver(m_window.get(), weak_from_this()));
}

void TovraWindowController::setupMenu() {
    ApplicationMenuManager::showMenu(ApplicationMenuManager::MenuKind::generic(), {}, {});
}

} // namespace tovra
