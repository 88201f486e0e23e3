/*
 * Passes window events on to the controller: closing, activation, the first showing and the
 * mouse's back and forward buttons. Each handler checks the controller pointer first, because
 * detach() may have cleared it while the window lives on.
 */
#include "Tovra/Shell/MainWindow.h"

#include "Tovra/Shell/RootViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>

namespace tovra {

MainWindow::MainWindow(RootViewController& controller) : m_controller(&controller) {
    setWindowTitle(QStringLiteral("Tovra"));
    setMinimumSize(minimumSide, minimumSide);
    // Back and forward buttons reach the window from whichever of its widgets is under the mouse.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event) {
    // The controller can veto the close; the window then stays open and neither flag changes.
    if (m_controller && !m_controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Both flags are set before windowWillClose(), so code that runs inside that call already sees
    // them.
    m_closing = true;
    m_closed = true;
    // The controller may be released here, and this window deleted later.
    QPointer<MainWindow> self(this);
    if (m_controller)
        m_controller->windowWillClose();
    // The flag is a member, so it is written only if the window survived the call.
    if (self)
        m_closing = false;
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !m_controller)
        return;
    if (isActiveWindow())
        m_controller->windowDidBecomeKey();
    else
        m_controller->windowDidResignKey();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first showing counts: hiding and showing the window again does not repeat
    // viewDidAppear().
    if (m_shown || !m_controller)
        return;
    m_shown = true;
    m_controller->viewDidAppear();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || !m_controller)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton)
        return false;
    // The filter sees presses for the whole application, so those in other windows are left to
    // them.
    if (static_cast<QWidget*>(watched)->window() != this)
        return false;
    m_controller->navigate(mouse->button() == Qt::BackButton);
    // True ends the event here; the widget under the mouse does not get the press.
    return true;
}

} // namespace tovra
