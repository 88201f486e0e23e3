/*
 * Lays out, paints and hit-tests a table's header row, and turns mouse input into column resizes
 * and clicks. No cell positions are stored: columnAt, edgeAt, sortArrowBox and paintEvent each
 * walk the delegate's column states from the right edge, subtracting widths, and what is left over
 * is the name cell. A layout change must therefore be made in all four. A press picks either an
 * edge to move or a cell to highlight, and the drag and release that follow depend on that choice.
 * A click does not change the ordering here; it goes to the delegate, and the arrow moves once
 * setOrdering is called.
 */
#include "Tovra/Panes/TableHeaderView.h"

#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnState.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileComparator.h"
#include "TovraApi/Theme/Theme.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <numeric>

namespace tovra {

namespace {

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The name cell has no entry in the delegate's column states, so its column comes from here. The
// static keeps it alive for the references handed out.
const std::shared_ptr<const TableColumn>& nameColumn() {
    static const auto column = TableColumnManager().column("name");
    return column;
}

// Compares by id, not by pointer. True also means that the ordering and its comparator exist,
// which lets paintEvent dereference m_ordering afterwards.
bool ordersBy(const std::optional<ListOrdering>& ordering, std::string_view id) {
    return ordering && ordering->comparator && ordering->comparator->id() == id;
}

} // namespace

TableHeaderView::TableHeaderView(std::shared_ptr<Configuration> configuration, QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_style(configuration, [configuration] {
          const QFont font = displayFont(configuration->get(FontConfiguration::tableHeader()));
          return Style{font, FontMetricsValue::of(font)};
      }) {
    // Without tracking, Qt sends moves only while a button is down, and the resize cursor would
    // not appear on hover.
    setMouseTracking(true);
    fitHeight();
}

TableHeaderView::~TableHeaderView() = default;

void TableHeaderView::setDelegate(std::weak_ptr<TableHeaderViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    fitHeight();
    update();
}

void TableHeaderView::setOrdering(std::optional<ListOrdering> ordering) {
    m_ordering = std::move(ordering);
    update();
}

const TableHeaderView::Style& TableHeaderView::style() const {
    return m_style.get();
}

void TableHeaderView::setStyleOverride(std::optional<Style> style) {
    m_style.setOverride(std::move(style));
    reloadConfiguration();
}

// The fraction of the line height is dropped before the 6 is added: 16.8 gives 22.
int TableHeaderView::preferredHeight() const {
    return chromeHeight(*this, static_cast<int>(std::trunc(style().metrics.lineHeight)) + 6);
}

void TableHeaderView::fitHeight() {
    // The height is computed inside the callback, so it follows the style and visibility at the
    // time that runs.
    FontsReady::whenReady(this, [this] { setFixedHeight(preferredHeight()); });
}

void TableHeaderView::reloadConfiguration() {
    fitHeight();
    update();
}

void TableHeaderView::setVisible(bool visible) {
    // The base call comes first because preferredHeight depends on whether the widget is hidden.
    QWidget::setVisible(visible);
    fitHeight();
}

// The pointer is borrowed and the delegate's lock ends with this call, so callers fetch it anew
// each time and must not keep it.
std::vector<std::shared_ptr<TableColumnState>>* TableHeaderView::columns() const {
    const auto delegate = m_delegate.lock();
    return delegate ? delegate->columns() : nullptr;
}

std::shared_ptr<const TableColumn> TableHeaderView::columnAt(const QPointF& point) const {
    const auto* states = columns();
    if (point.y() < 0 || point.y() > height() || !states)
        return nullptr;
    // With a width of 300 and columns of 60 and 80, the left edges are 160 and 220. The last
    // column answers for x between 224 and 296, the first between 164 and 216, and the name cell
    // below 156.
    const double x = point.x();
    double edge = width();
    for (auto it = states->rbegin(); it != states->rend(); ++it) {
        const double w = (*it)->width();
        edge -= w;
        if (edge + resizeMargin < x && edge + w - resizeMargin > x)
            return (*it)->column();
        // The point lies in this column's resize margin; the cells further left cannot contain it.
        if (edge < x)
            return nullptr;
    }
    return edge - resizeMargin > x ? nameColumn() : nullptr;
}

std::shared_ptr<TableColumnState> TableHeaderView::edgeAt(double x) const {
    const auto* states = columns();
    if (!states)
        return nullptr;
    double edge = width();
    for (auto it = states->rbegin(); it != states->rend(); ++it) {
        edge -= (*it)->width();
        if (std::abs(edge - x) < resizeMargin)
            return *it;
        // The remaining edges are even further left, so none can be within the margin.
        if (x > edge)
            return nullptr;
    }
    return nullptr;
}

std::optional<QRectF> TableHeaderView::sortArrowBox() const {
    const auto* states = columns();
    if (!states || !m_ordering || !m_ordering->comparator)
        return std::nullopt;
    const double H = height();
    double edge = width();
    for (auto it = states->rbegin(); it != states->rend(); ++it) {
        const double w = (*it)->width();
        edge -= w;
        // A column that cannot order has no comparator.
        const auto comparator = (*it)->column()->comparator();
        if (comparator && ordersBy(m_ordering, comparator->id()))
            return QRectF(edge + w - 2 * textPadding - sortArrowSize, (H - sortArrowSize) / 2, sortArrowSize,
                          sortArrowSize);
    }
    if (ordersBy(m_ordering, "name"))
        return QRectF(edge - 2 * textPadding - sortArrowSize, (H - sortArrowSize) / 2, sortArrowSize,
                      sortArrowSize);
    return std::nullopt;
}

void TableHeaderView::mouseDown(const QPointF& point) {
    auto* states = columns();
    if (!states)
        return;
    // Forgets the previous resize, which mouseUp leaves in place; otherwise a press on a cell
    // would still drag the old column.
    m_movedColumn.reset();
    // Edges are tried before cells, and by x alone.
    if (auto edge = edgeAt(point.x())) {
        const double total =
            std::accumulate(states->begin(), states->end(), 0.0,
                            [](double sum, const auto& state) { return sum + state->width(); });
        m_startWidth = edge->width();
        m_startX = point.x();
        // Leaves the other columns their widths and the name cell its minimum: at width 300,
        // resizing the 80 beside a 60 allows up to 300 - (60 + 15) = 225.
        m_startMaxAllowedColumnWidth = width() - (total - edge->width() + minimumColumnWidth);
        m_movedColumn = std::move(edge);
        return;
    }
    if (auto column = columnAt(point)) {
        m_highlightedColumn = std::move(column);
        update();
    }
}

void TableHeaderView::mouseDragged(const QPointF& point) {
    if (!m_movedColumn)
        return;
    // The right edge stays put, so moving left widens. Measuring from the press avoids
    // accumulating steps: 80 wide, pressed at 220 and dragged to 200, gives 100.
    const double widened = std::max(m_startWidth + (m_startX - point.x()), minimumColumnWidth);
    m_movedColumn->setWidth(std::min(widened, m_startMaxAllowedColumnWidth));
    update();
    if (const auto delegate = m_delegate.lock())
        delegate->columnWidthChanged();
}

void TableHeaderView::mouseUp(const QPointF& point) {
    if (m_highlightedColumn) {
        m_highlightedColumn.reset();
        update();
    }
    // The release that ends a resize is never a click: the moved column stays until the next press.
    if (m_movedColumn)
        return;
    // Looked up at the release point, so letting go in a margin or outside the height clicks
    // nothing.
    const auto column = columnAt(point);
    const auto delegate = m_delegate.lock();
    if (column && delegate)
        delegate->columnClicked(column);
}

void TableHeaderView::mouseMoved(const QPointF& point) {
    setCursor(columns() && edgeAt(point.x()) ? Qt::SplitHCursor : Qt::ArrowCursor);
}

bool TableHeaderView::event(QEvent* event) {
    // Events without a translation, and kinds not handled below, go to QWidget::event, which also
    // dispatches paintEvent.
    const auto input = m_input.translate(*event);
    if (!input)
        return QWidget::event(event);
    switch (input->kind) {
    case InputEventKind::mouseEntered:
    case InputEventKind::mouseMoved:
        mouseMoved(input->position);
        break;
    case InputEventKind::mouseExited:
        setCursor(Qt::ArrowCursor);
        break;
    case InputEventKind::mouseDown:
        mouseDown(input->position);
        break;
    case InputEventKind::mouseDragged:
        mouseDragged(input->position);
        break;
    case InputEventKind::mouseUp:
        mouseUp(input->position);
        break;
    default:
        return QWidget::event(event);
    }
    return true;
}

void TableHeaderView::drawSortArrow(QPainter& painter, bool ascending, const QColor& color,
                                    const QPointF& corner) {
    const double s = sortArrowSize;
    // y grows downwards, so a positive d lifts the middle point. For size 6, ascending puts the
    // ends at 4.5 and the tip at 1.5, pointing up; descending swaps them.
    const double d = ascending ? s / 4 : -s / 4;
    painter.setPen(QPen(color, 1.0));
    painter.drawPolyline(QPolygonF({QPointF(corner.x(), corner.y() + s / 2 + d),
                                    QPointF(corner.x() + s / 2, corner.y() + s / 2 - d),
                                    QPointF(corner.x() + s, corner.y() + s / 2 + d)}));
}

void TableHeaderView::paintEvent(QPaintEvent*) {
    const auto* states = columns();
    if (!states)
        return;
    const Theme::TableHeader& colors = m_configuration->theme().tableHeader();
    const Style& s = style();
    const double W = width();
    const double H = height();
    // Centres the capitals: height 22 and cap height 10 put the baseline at 16, with 6 px above
    // and below.
    const double baseline = (H + s.metrics.capHeight) / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.background);
    painter.setFont(s.font);
    const QFontMetricsF metrics(s.font);
    const auto drawTitle = [&](std::string_view title, double x, double available) {
        // Set for each title, since the arrow and separator change the pen.
        painter.setPen(colors.text);
        painter.drawText(QPointF(x + textPadding, baseline),
                         metrics.elidedText(text(title), Qt::ElideRight, std::max(0.0, available)));
    };
    double x = W;
    for (auto it = states->rbegin(); it != states->rend(); ++it) {
        const auto& column = (*it)->column();
        const double w = (*it)->width();
        x -= w;
        // Filled before the arrow and title, which would otherwise be covered.
        if (m_highlightedColumn && m_highlightedColumn->id() == column->id())
            painter.fillRect(QRectF(x, 0, w, H), colors.pressedBackground);
        double available = w - 2 * textPadding;
        const auto comparator = column->comparator();
        if (comparator && ordersBy(m_ordering, comparator->id())) {
            // Must match sortArrowBox: for a cell from 220 to 300, both give 286.
            drawSortArrow(painter, m_ordering->isAscending, colors.text,
                          QPointF(x + available - sortArrowSize, (H - sortArrowSize) / 2));
            available -= sortArrowSize;
        }
        drawTitle(column->title(), x, available);
        painter.setPen(QPen(colors.separator, 1.0));
        // The half pixel centres the 1-px line on a pixel, so antialiasing does not smear it over
        // two.
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, H));
    }
    // After the loop x is the leftmost column's left edge, and so the name cell's width.
    if (m_highlightedColumn && m_highlightedColumn->id() == "name")
        painter.fillRect(QRectF(0, 0, x, H), colors.pressedBackground);
    double available = x - 2 * textPadding;
    if (ordersBy(m_ordering, "name")) {
        available -= sortArrowSize;
        drawSortArrow(painter, m_ordering->isAscending, colors.text,
                      QPointF(available, (H - sortArrowSize) / 2));
    }
    drawTitle("Name", 0, available);
    painter.setPen(QPen(colors.separator, 1.0));
    painter.drawLine(QPointF(0, H - 0.5), QPointF(W, H - 0.5));
}

std::optional<ListOrdering> orderingAfterClick(const ListOrdering& current, const TableColumn& column) {
    const auto comparator = column.comparator();
    if (!comparator)
        return std::nullopt;
    // An ordering without a comparator counts as another column and starts ascending. Repeated
    // clicks on one column alternate; going to another and back starts ascending again.
    const bool sameColumn = current.comparator && current.comparator->id() == comparator->id();
    return ListOrdering(comparator, sameColumn ? !current.isAscending : true, current.showFoldersOnTop);
}

} // namespace tovra
