/*
 * Makes the list the viewport of a scroll area and shares its events with it. viewportEvent sees
 * them first: true keeps an event here, false lets it go on to the list. The scroll bar's value is
 * the source of the scroll offset, which updateScrollRange and scrollContentsBy copy into the
 * list. m_gestureOutside ties a press below the rows to the moves and releases that follow it.
 */
#include "Tovra/ListView/ListScrollView.h"

#include "Tovra/ListView/ListView.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

namespace tovra {

ListScrollView::ListScrollView(ListView* list, QWidget* parent) : QAbstractScrollArea(parent), m_list(list) {
    setViewport(list);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport proxies its focus to the scroll area by default; here the list itself takes the keys.
    list->setFocusProxy(nullptr);
    // The list's own proxy has to be cleared before this, or the two would form a loop.
    setFocusProxy(list);
    list->setContentHeightChangedHandler([this] { updateScrollRange(); });
    updateScrollRange();
}

void ListScrollView::updateScrollRange() {
    if (!FontsReady::ready()) {
        // The rows' height comes from the font.
        FontsReady::whenReady(this, [this] { updateScrollRange(); });
        return;
    }
    // Rounded up so the last fraction of a row can be reached: height 100.4 in a viewport of 40
    // gives the range 0 to 61. Content that fits gives 0 to 0.
    const int content = int(std::ceil(m_list->contentHeight()));
    const int visible = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, visible));
    const auto rowHeight = m_list->displayMode() ? m_list->displayMode()->itemHeight() : std::nullopt;
    // One step is one row, 18.6 becoming 19; 20 serves when there is no display mode or no row
    // height.
    bar->setSingleStep(rowHeight ? std::max(1, int(std::lround(*rowHeight))) : 20);
    bar->setRange(0, std::max(0, content - visible));
    // The range may have shrunk under the current offset.
    m_list->setScrollOffset(bar->value());
}

void ListScrollView::scrollContentsBy(int, int dy) {
    // Set before the pixels move, because the uncovered band is painted with the new offset.
    m_list->setScrollOffset(verticalScrollBar()->value());
    viewport()->scroll(0, dy);
}

bool ListScrollView::isBelowRows(QPointF viewportPoint) const {
    // Compared in list coordinates, so scrolling does not matter. A point exactly at the content
    // height is already below the rows.
    return m_list->toList(viewportPoint).y() >= m_list->contentHeight();
}

void ListScrollView::showFolderMenu() {
    const auto pane = m_pane.lock();
    if (!pane || !m_actions)
        return;
    const auto action = m_actions->action("core.context.menu.folder");
    const auto window = pane->windowContext();
    if (action && window)
        window->run(action, pane);
}

bool ListScrollView::handleOutsidePress(QEvent& event) {
    auto& mouse = static_cast<QMouseEvent&>(event);
    if (!isBelowRows(mouse.position()))
        return false;
    m_gestureOutside = true;
    if (!m_list->hasFocus())
        m_list->setFocus(Qt::MouseFocusReason);
    // A list that already has the focus gets no focus-in event, so it is marked as focused here
    // directly.
    m_list->setFocused(true);
    if (mouse.button() == Qt::RightButton)
        showFolderMenu();
    event.accept();
    return true;
}

bool ListScrollView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize: {
        // The viewport already has its new height here; returning false still gives the list its
        // own resize event.
        updateScrollRange();
        return false;
    }
    case QEvent::Wheel:
        return QAbstractScrollArea::viewportEvent(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return handleOutsidePress(*event);
    case QEvent::MouseMove:
        return m_gestureOutside;
    case QEvent::MouseButtonRelease: {
        const bool outside = m_gestureOutside;
        // buttons() holds those still down. With two pressed, the first release keeps the flag and
        // the second clears it; both stay here, as outside was read before.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            m_gestureOutside = false;
        return outside;
    }
    case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(*event);
        if (!isBelowRows(drag.position()))
            return false;
        // Passing no point also clears a row highlighted earlier in the drag.
        const Qt::DropAction action = m_list->updateDropTarget(
            listDragDrop::effectiveMask(drag.possibleActions(), drag.modifiers()), std::nullopt);
        if (action == Qt::IgnoreAction) {
            drag.ignore();
        } else {
            drag.setDropAction(action);
            drag.accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        if (!isBelowRows(drop.position()))
            return false;
        if (m_list->performDrop(*drop.mimeData(),
                                listDragDrop::effectiveMask(drop.possibleActions(), drop.modifiers()),
                                std::nullopt)) {
            // performDrop may return before copy or move is decided, so the source is told copy
            // and deletes nothing.
            drop.setDropAction(Qt::CopyAction);
            drop.accept();
        } else {
            drop.ignore();
        }
        return true;
    }
    default:
        // Everything else is the list's own.
        return false;
    }
}

} // namespace tovra
