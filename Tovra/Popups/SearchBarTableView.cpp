/*
 * Shows a source's rows with widgets for just the rows in sight. reloadData() turns the row
 * heights into running tops, and hit testing, scrolling, layout and painting all work from these.
 * Scrolling and resizing lead to layoutRows(), which hides widgets of rows that left the view,
 * stores them by view identifier and reuses them for rows that come in. Separators and the
 * selection are painted on the viewport, beneath the row widgets. Source changes show up only
 * after one of the reload methods is called.
 */
#include "Tovra/Popups/SearchBarTableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace tovra {

SearchBarTableView::SearchBarTableView(SearchBarTableSource& source, QWidget* parent)
    : QAbstractScrollArea(parent), m_source(source) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table takes no focus on a click, so the keyboard stays with whichever widget has it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void SearchBarTableView::reloadData() {
    const int count = m_source.numberOfRows();
    // Holds one entry more than there are rows, so row r spans entries r to r + 1: heights 20 and
    // 30 give 0, 20, 50.
    m_rowTops.assign(1, 0.0);
    m_rowTops.reserve(count + 1);
    for (int row = 0; row < count; ++row)
        m_rowTops.push_back(m_rowTops.back() + m_source.heightOfRow(row));
    // The selection is kept by index, not by item, and is dropped without a signal when the index
    // no longer exists.
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    // The range comes first because it may clamp the scroll position, which layoutRows() reads.
    updateScrollRange();
    layoutRows(true);
    viewport()->update();
}

void SearchBarTableView::reloadVisibleRows() {
    // Heights, separators and the selection stay: a refilled row repaints itself when its content changed.
    layoutRows(true);
}

QRectF SearchBarTableView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    return QRectF(0, m_rowTops[row], viewport()->width(), m_rowTops[row + 1] - m_rowTops[row]);
}

void SearchBarTableView::clearSelection() {
    if (m_selectedRow < 0)
        return;
    m_selectedRow = -1;
    viewport()->update();
}

void SearchBarTableView::selectRowAndScrollToVisible(int row) {
    if (row < 0 || row >= numberOfRows())
        return;
    m_selectedRow = row;
    const QRectF rowRect = rectOfRow(row);
    const double top = verticalScrollBar()->value();
    const QRectF visible(0, top, viewport()->width(), viewport()->height());
    if (!(rowRect.top() >= visible.top() && rowRect.bottom() <= visible.bottom())) {
        const QRectF both = visible.united(rowRect);
        // A row reaching below the view ends at its bottom edge: with 100 to 300 visible and a row
        // from 290 to 320, y is 320 - 200 = 120. A row wholly above the view starts at its top
        // edge.
        const double y = visible.top() < rowRect.bottom() ? both.bottom() - visible.height() : both.top();
        verticalScrollBar()->setValue(int(std::lround(y)));
    }
    viewport()->update();
    // Sent even when the row was already selected, and after the scrolling, so listeners find the
    // row laid out.
    Q_EMIT selectionChanged(row);
}

void SearchBarTableView::setSelectionColor(QColor color) {
    m_selectionColor = std::move(color);
    viewport()->update();
}

int SearchBarTableView::rowAt(double y) const {
    if (numberOfRows() <= 0 || y < 0 || y >= m_rowTops.back())
        return -1;
    // Finds the first top beyond y, and the row before it holds y. With tops 0, 20, 50, a y of 20
    // finds index 2 and gives row 1, so a boundary belongs to the lower row.
    const auto found = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
    return int(found - m_rowTops.begin()) - 1;
}

// With refill, rows that stay in sight are configured again and may change their kind of widget;
// without it they are only moved.
void SearchBarTableView::layoutRows(bool refill) {
    const int top = verticalScrollBar()->value();
    const int first = rowAt(top);
    // The rows in sight are first up to but not including last. With tops 0, 20, 50, 80, a scroll
    // of 25 and a height of 40, these are rows 1 and 2. When rowAt() gives -1, both stay -1 and
    // every shown widget is put away.
    int last = first;
    while (first >= 0 && last < numberOfRows() && m_rowTops[last] < top + viewport()->height())
        ++last;
    // Rows out of sight, and rows whose kind changed, give their widgets back first.
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        const int row = it->first;
        const bool inSight = row >= first && row < last;
        if (inSight && (!refill || it->second.first == m_source.viewIdentifierOfRow(row))) {
            ++it;
            continue;
        }
        it->second.second->hide();
        m_spare[it->second.first].push_back(it->second.second);
        it = m_shown.erase(it);
    }
    for (int row = std::max(first, 0); row < last; ++row) {
        auto shown = m_shown.find(row);
        if (shown != m_shown.end()) {
            if (refill)
                m_source.configureView(*shown->second.second, row);
            continue;
        }
        const std::string identifier = m_source.viewIdentifierOfRow(row);
        QWidget* view = nullptr;
        if (auto& spare = m_spare[identifier]; !spare.empty()) {
            view = spare.back();
            spare.pop_back();
        } else {
            // The viewport becomes the owner through setParent(), so the widget outlives its stay
            // in m_shown and m_spare.
            view = m_source.makeViewForRow(row).release();
            view->setParent(viewport());
            ++m_rowViewsMade;
        }
        // A reused widget still carries another row's content, so it is filled here whether or not
        // refill is set.
        m_source.configureView(*view, row);
        m_shown[row] = {identifier, view};
    }
    for (auto& [row, entry] : m_shown) {
        entry.second->setGeometry(0, int(std::lround(m_rowTops[row])) - top, viewport()->width(),
                                  int(std::lround(m_rowTops[row + 1] - m_rowTops[row])));
        entry.second->show();
    }
}

void SearchBarTableView::updateScrollRange() {
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(24);
    // Rounded up so that a fractional last pixel can be reached: content of 250.5 in a height of
    // 200 gives a maximum of 51. Content that fits gives 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight())) - viewport()->height()));
}

void SearchBarTableView::setRowSeparatorColor(QColor color) {
    m_rowSeparatorColor = std::move(color);
    viewport()->update();
}

void SearchBarTableView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int scroll = verticalScrollBar()->value();
    if (m_rowSeparatorColor.isValid()) {
        painter.setPen(QPen(m_rowSeparatorColor, 1, Qt::DashLine));
        for (int row = std::max(rowAt(scroll), 0); row < numberOfRows(); ++row) {
            // The line takes the row's own last pixel: a row ending at 20 with no scroll gets it
            // at y 19.
            const int bottom = int(std::lround(m_rowTops[row + 1])) - scroll - 1;
            if (bottom >= viewport()->height())
                break;
            painter.drawLine(0, bottom, viewport()->width(), bottom);
        }
    }
    // An invalid colour switches the selection painting off, as it does for the separators above.
    if (m_selectedRow < 0 || !m_selectionColor.isValid())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF rect = rectOfRow(m_selectedRow);
    rect.translate(0, -scroll);
    QPainterPath path;
    path.addRoundedRect(rect, 4, 4);
    painter.fillPath(path, m_selectionColor);
}

void SearchBarTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows(false);
}

// Nothing is refilled since the content is unchanged, but the painted lines and selection depend
// on the scroll offset and need a repaint.
void SearchBarTableView::scrollContentsBy(int, int) {
    layoutRows(false);
    viewport()->update();
}

void SearchBarTableView::mousePressEvent(QMouseEvent* event) {
    // Adding the scroll value turns the viewport position into a content position. A click below
    // the last row gives -1 and leaves the selection as it is.
    const int row = rowAt(event->position().y() + verticalScrollBar()->value());
    if (row >= 0)
        selectRowAndScrollToVisible(row);
}

void SearchBarTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().y() + verticalScrollBar()->value());
    if (row >= 0) {
        // Selecting first means that selectionChanged reaches listeners before rowDoubleClicked.
        selectRowAndScrollToVisible(row);
        Q_EMIT rowDoubleClicked(row);
    }
}

} // namespace tovra
