/*
 * Implements a splitter whose divider snaps while dragged and offers a menu of fixed shares. The
 * handle turns mouse events into a position in the view's coordinates, lets the view's snapper
 * adjust it and moves the divider there. Menu choices go through setDividerPercent and
 * setDividerPosition instead, which bypass the snapper and leave its pinned state as it was.
 */
#include "Tovra/Shell/SplitViewForFileListView.h"

#include "TovraApi/UI/MenuAdditions.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace tovra {

// At width 900 a proposal of 425 is 25 away from the middle and becomes 450, while 420 is exactly
// 30 away and stays. In a narrow view the ranges overlap and the earlier candidate wins: at width
// 120, a proposal of 40 goes to 60, not to the third at 40. Arrival is reported once, until a free
// position clears the pin.
DividerSnapper::Result DividerSnapper::constrain(int proposed, int width, int dividerIndex) {
    if (dividerIndex != 0)
        return {proposed, false};
    const double w = width;
    for (const double candidate : {w * 0.5, w / 3.0, 2.0 * w / 3.0, 0.0, w}) {
        if (std::abs(candidate - proposed) < snapDistance) {
            const bool arrived = !m_pinned;
            m_pinned = true;
            return {int(std::lround(candidate)), arrived};
        }
    }
    m_pinned = false;
    return {proposed, false};
}

SplitViewForFileListView::SplitViewForFileListView(std::shared_ptr<const Configuration> configuration,
                                                   QWidget* parent)
    : SeparatorSplitter(Qt::Horizontal, std::move(configuration), parent) {
    setOpaqueResize(true);
    // A drag to either edge therefore stops at a side's minimum size instead of hiding that side.
    setChildrenCollapsible(false);
}

int SplitViewForFileListView::dividerPosition() const {
    return count() < 2 ? 0 : widget(0)->width();
}

void SplitViewForFileListView::setDividerPosition(int position) {
    if (count() < 2)
        return;
    const int total = width() - handleWidth();
    // The inner max keeps the upper bound from falling below 0 in a view narrower than its handle,
    // which std::clamp does not allow.
    position = std::clamp(position, 0, std::max(total, 0));
    // Index 1 is the handle between the first two sides; QSplitter keeps handle 0 hidden. Without
    // a visible layout to move in, the sizes are set directly.
    if (isVisible() && widget(0)->isVisible())
        moveSplitter(position, 1);
    else
        setSizes({position, total - position});
}

// At width 1001, 33 percent gives 331; 330 would read back as 32 when truncated. The 64-bit
// product cannot overflow.
int SplitViewForFileListView::positionForPercent(int width, int percent) {
    // Integer arithmetic: width × percent ÷ 100 rounded up.
    return int((std::int64_t(width) * percent + 99) / 100);
}

void SplitViewForFileListView::setDividerPercent(int percent) {
    setDividerPosition(positionForPercent(width(), percent));
}

bool SplitViewForFileListView::opensMenuAt(int x) const {
    if (count() != 2)
        return false;
    // QRect::right() is the last pixel inside, hence the 1. With a first side 400 wide at x 0 and
    // a second starting at 401, x from 397 to 404 opens the menu.
    const int firstMax = widget(0)->geometry().right() + 1;
    const int secondMin = widget(1)->geometry().left();
    return x >= firstMax - 3 && x <= secondMin + 3;
}

std::unique_ptr<QMenu> SplitViewForFileListView::makeDividerMenu() {
    auto menu = std::make_unique<QMenu>();
    for (const int percent : menuPercentages) {
        // The menu has no parent and may outlive the view, so the action checks a guarded pointer.
        MenuAdditions::addItem(*menu, std::to_string(percent) + "%", QIcon(),
                               [view = QPointer(this), percent] {
                                   if (view)
                                       view->setDividerPercent(percent);
                               });
    }
    return menu;
}

QSplitterHandle* SplitViewForFileListView::createHandle() {
    return new SnappingSplitterHandle(this);
}

SnappingSplitterHandle::SnappingSplitterHandle(SplitViewForFileListView* parent)
    : QSplitterHandle(Qt::Horizontal, parent), m_view(parent) {}

int SnappingSplitterHandle::pick(const QPoint& point) const {
    return orientation() == Qt::Horizontal ? point.x() : point.y();
}

void SnappingSplitterHandle::dragTo(int position) {
    // A handle has the index of the widget after it, so handle 1 is divider 0 for the snapper.
    const int index = m_view->indexOf(this);
    const auto result = m_view->snapper().constrain(position, m_view->width(), index - 1);
    moveSplitter(result.position);
}

void SnappingSplitterHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(contentsRect(), m_view->dividerColor());
}

void SnappingSplitterHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QPoint inView = m_view->mapFromGlobal(event->globalPosition().toPoint());
        if (m_view->opensMenuAt(inView.x())) {
            QMenu* menu = m_view->makeDividerMenu().release();
            // popup returns at once, so the menu leaves its unique_ptr and deletes itself when
            // closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Remembers where the handle was gripped, so that the divider does not jump to the pointer
        // when the drag starts.
        m_grabOffset = pick(event->position().toPoint()) - pick(contentsRect().topLeft());
        m_dragging = true;
        event->accept();
        return;
    }
    QSplitterHandle::mousePressEvent(event);
}

void SnappingSplitterHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // The handle moves during the drag, so the pointer is measured against the view, which stays
    // put.
    dragTo(pick(m_view->mapFromGlobal(event->globalPosition().toPoint())) - m_grabOffset);
}

void SnappingSplitterHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        dragTo(pick(m_view->mapFromGlobal(event->globalPosition().toPoint())) - m_grabOffset);
        m_dragging = false;
        event->accept();
        return;
    }
    QSplitterHandle::mouseReleaseEvent(event);
}

} // namespace tovra
