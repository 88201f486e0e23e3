/*
 * Closes the window on the platform's cancel key, normally Escape, and leaves other keys to
 * QWidget's own handling.
 */
#include "TovraApi/UI/CancellableWindow.h"

#include <QKeyEvent>

namespace tovra {

CancellableWindow::CancellableWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void CancellableWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovra
