#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <algorithm>

namespace tovra {

// The screen point where a pop-up of that size opens for a row of the list view (its own coordinates, as
// the pane view's currentItemRect gives rows): at anchor, a point of the row; where the screen has no room
// below it, just above the row, so that the row stays in sight. A row scrolled out of sight counts as lying
// at the list's nearest edge.
inline QPoint popUpPlace(const QWidget& list, const QRectF& row, QPointF anchor, QSize size) {
    const double height = list.height();
    const int x = std::clamp(int(anchor.x()), 0, std::max(0, list.width() - 1));
    QPoint place = list.mapToGlobal(QPoint(x, int(std::clamp(anchor.y(), 0.0, height))));
    if (const QScreen* screen = list.screen()) {
        const QRect available = screen->availableGeometry();
        if (place.y() + size.height() > available.bottom() + 1)
            place.setY(list.mapToGlobal(QPoint(0, int(std::clamp(row.top(), 0.0, height)))).y() -
                       size.height());
    }
    return place;
}

} // namespace tovra
