/*
 * Paints one table row and computes where the cursor goes on up and down. drawContent works from
 * the right edge inwards: cells last to first, then the status icons, then the title in what those
 * leave. The two movers are built once in the constructor and read the list's size and the scroll
 * setting at each call, so they follow later changes.
 */
#include "Tovra/ListView/TableDisplayMode.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableColumn.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/UI/LazyPaneState.h"
#include "TovraApi/UI/MutableListModel.h"

#include <QPainter>

namespace tovra {

namespace {

Qt::Alignment alignmentOf(TableColumnState::Alignment alignment) {
    switch (alignment) {
    case TableColumnState::Alignment::center:
        return Qt::AlignHCenter;
    case TableColumnState::Alignment::right:
        return Qt::AlignRight;
    case TableColumnState::Alignment::left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

TableDisplayMode::TableDisplayMode(PaneState& state,
                                   std::shared_ptr<DisplayModeListViewDataProvider> listView,
                                   DisplayModeEnvironment environment)
    : AbstractMultiColumnDisplayMode(state, std::move(listView), 1, std::move(environment)) {
    // Holds only a weak handle, so a mover kept by a caller doesn't prolong the mode's life; once
    // the mode is gone it answers -1, no move. With 5 rows, up from 0 gives 4 in circular
    // scrolling and -1 otherwise.
    m_indexToUp = [self = weakSelf()](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        if (index > 0)
            return index - 1;
        return (*mode)->circularScroll() ? (*mode)->state().model().count() - 1 : -1;
    };
    m_indexToDown = [self = weakSelf()](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        if (index >= (*mode)->state().model().count() - 1)
            return (*mode)->circularScroll() ? 0 : -1;
        return index + 1;
    };
}

std::function<std::int64_t(std::int64_t)> TableDisplayMode::indexMover(MoveDirection direction) const {
    switch (direction) {
    case MoveDirection::up:
        return m_indexToUp;
    case MoveDirection::down:
        return m_indexToDown;
    case MoveDirection::left:
    case MoveDirection::right:
        break;
    }
    return [](std::int64_t) -> std::int64_t { return -1; };
}

void TableDisplayMode::drawContent(const Pass& pass, const QRectF& rect, const ItemInfo& info,
                                   const QColor& text, const QColor& secondary) {
    double x = pass.viewport.width();
    const auto& columns = state().columns();
    for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
        const TableColumnState& cell = **column;
        // x becomes the cell's left edge. In an 800 wide viewport with size:80,modified:135,
        // modified starts at 665 and size at 585. An empty cell still takes its width, which keeps
        // the columns aligned between rows.
        x -= cell.width();
        const std::string cellText = cell.column()->cellText(info.item, *environment().metrics);
        if (!cellText.empty())
            drawText(pass.painter, QString::fromStdString(platform::text::visibleName(cellText)),
                     QPointF(x + horizontalInset, rect.y() + textDrawPosition()),
                     cell.width() - 2 * horizontalInset, alignmentOf(cell.alignment()), secondary);
    }
    // The cells win over the name: when they use up the row, neither icons nor title are drawn.
    double nameWidth = x - rect.x() - horizontalInset;
    if (nameWidth <= 0)
        return;
    nameWidth -= drawStatusIcons(pass, QRectF(rect.x(), rect.y(), nameWidth, rect.height()), info);
    drawTitle(pass, QRectF(rect.x(), rect.y(), nameWidth, rect.height()), info, text);
}

double TableDisplayMode::drawStatusIcons(const Pass& pass, const QRectF& rect, const ItemInfo& info) {
    const auto& icons = info.lazyState.statusIcons();
    if (icons.empty())
        return 0;
    const double rowHeight = *itemHeight();
    double available = rect.width();
    double right = rect.right();
    for (const Icon& icon : icons) {
        const auto size = iconSize(icon);
        if (!size || size->isEmpty())
            continue; // not ready: takes no room until it is
        // Icons are only ever shrunk, in proportion: 32×32 in a 24 high row becomes 24×24, while
        // 16×16 keeps its size and is centred.
        const double height = std::min(size->height(), rowHeight);
        const double width = size->width() * (height / size->height());
        // Stops instead of trying a narrower icon further on, so the first ones have precedence.
        // With 60 available and 24 wide icons, two fit (60, 35, 10) and the result is 50.
        if (available < width + 1)
            break;
        const QRectF target(right - width, rect.y() + (rect.height() - height) * 0.5, width, height);
        const QPixmap image = pixmap(pass, icon, target.size());
        if (!image.isNull())
            pass.painter.drawPixmap(target, image, QRectF(QPointF(0, 0), image.size()));
        // Counted even when the pixmap is null, so the title's width doesn't depend on whether the
        // image could be drawn.
        available -= width + 1;
        right -= width + 1;
    }
    return rect.width() - available;
}

} // namespace tovra
