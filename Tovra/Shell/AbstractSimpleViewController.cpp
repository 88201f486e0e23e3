/*
 * Puts a widget in a window of its own and ties three lifetimes together: the controller, its view
 * and the window. show() gives the view to a new window and has the retainer service hold both
 * controller and window; an accepted close comes back through closeEvent() to releaseRetained(),
 * which drops the two. The view then goes with the window, so one controller serves one opening.
 */
#include "Tovra/Shell/AbstractSimpleViewController.h"

#include "Tovra/Shell/WindowGeometry.h"
#include "Tovra/UI/RetainerService.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tovra {

// The window of a simple view: it tells its controller when it closes and closes on Ctrl+W.
class AbstractSimpleViewController::Window final : public QWidget {
public:
    explicit Window(std::weak_ptr<AbstractSimpleViewController> controller)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_controller(std::move(controller)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isCloseKey(event->key(), event->modifiers())) {
            event->accept();
            close();
            return;
        }
        event->ignore();
    }

    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (!event->isAccepted())
            return;
        if (const auto controller = m_controller.lock())
            controller->releaseRetained();
    }

private:
    // Weak, so that a window waiting for its deferred deletion does not keep the controller alive.
    std::weak_ptr<AbstractSimpleViewController> m_controller;
};

AbstractSimpleViewController::AbstractSimpleViewController(QWidget* view, QString windowName,
                                                           std::shared_ptr<RetainerService> retainer)
    : m_view(view), m_windowName(std::move(windowName)), m_retainer(std::move(retainer)) {
    if (!m_retainer)
        m_retainer = globalContext()->getService<RetainerService>();
}

AbstractSimpleViewController::~AbstractSimpleViewController() {
    // A view never shown is still ours.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

bool AbstractSimpleViewController::isCloseKey(int key, Qt::KeyboardModifiers modifiers) {
    // The mask drops flags such as the keypad's; Ctrl+Shift+W leaves two bits set and so does not
    // match.
    const auto relevant =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return key == Qt::Key_W && relevant == Qt::ControlModifier;
}

void AbstractSimpleViewController::show() {
    if (m_window || !m_view)
        return;
    auto* window = new Window(weak_from_this());
    window->setWindowTitle(m_windowName);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // An explicit size set on the view wins over its hint; read before the layout can resize the
    // view.
    const QSize size = m_view->testAttribute(Qt::WA_Resized) ? m_view->size() : m_view->sizeHint();
    layout->addWidget(m_view);
    window->resize(size);
    m_window = window;

    centerOnScreen(*window);
    // Needs a shared_ptr to own this controller already; on any other object shared_from_this()
    // throws.
    m_retainer->retain(shared_from_this());
    // The window dies on the main loop after its close event has been handled.
    m_retainer->retain(std::shared_ptr<QWidget>(window, [](QWidget* closed) { closed->deleteLater(); }));
    window->show();
    window->raise();
    window->activateWindow();
}

void AbstractSimpleViewController::releaseRetained() {
    // The window first: releasing the controller may end it, and with it this object.
    if (m_window)
        m_retainer->release(m_window.data());
    // A copy, because release() may destroy this object and m_retainer with it while the call
    // still runs.
    const auto retainer = m_retainer;
    retainer->release(this);
}

} // namespace tovra
