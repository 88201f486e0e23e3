/*
 * Keeps controllers alive through a process-wide set of raw pointers. Construction enters a
 * controller; its window's close event or destruction takes it out and schedules its deletion, and
 * the destructor then disposes of the window.
 */
#include "Tovra/UI/PinnedWindowController.h"

#include <QEvent>
#include <unordered_set>

namespace tovra {

namespace {

std::unordered_set<const PinnedWindowController*>& pinned() {
    static std::unordered_set<const PinnedWindowController*> controllers;
    return controllers;
}

} // namespace

PinnedWindowController* PinnedWindowController::make(QWidget* window) {
    return new PinnedWindowController(window);
}

PinnedWindowController::PinnedWindowController(QWidget* window) : m_window(window) {
    pinned().insert(this);
    if (window) {
        window->installEventFilter(this);
        // A window deleted without closing lets its controller go too.
        connect(window, &QObject::destroyed, this, [this] { unpin(); });
    }
}

PinnedWindowController::~PinnedWindowController() {
    // Finds nothing after unpin(), which has already taken the entry out.
    pinned().erase(this);
    // The QPointer is null here when the window was destroyed first.
    if (m_window)
        m_window->deleteLater();
}

bool PinnedWindowController::isPinned(const PinnedWindowController* controller) {
    return pinned().contains(controller);
}

std::size_t PinnedWindowController::pinnedCount() {
    return pinned().size();
}

bool PinnedWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close)
        unpin();
    return QObject::eventFilter(watched, event);
}

void PinnedWindowController::unpin() {
    // Close and destroyed may both arrive; only the first finds the entry, so deletion is
    // scheduled once.
    if (!pinned().erase(this))
        return;
    // Deleted from the main loop: the window's close event is still being delivered.
    deleteLater();
}

} // namespace tovra
