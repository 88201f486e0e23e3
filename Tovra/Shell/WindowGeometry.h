#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRectF>

class QWidget;

namespace tovra {

// A rectangle with its own radius at each corner, corners named by their coordinates (y down): r1 at
// (left, top), r2 at (right, top), r3 at (left, bottom), r4 at (right, bottom). A radius of 0 or less keeps
// that corner sharp. Each rounded corner is a cubic curve whose control points both lie on the corner.
QPainterPath roundedRectPath(const QRectF& rect, qreal r1, qreal r2, qreal r3, qreal r4);

// Where a window of that frame size sits centred on a screen of that frame.
QPoint centeredOrigin(const QRect& screen, const QSize& window);

// Keeps the window's size and moves it to the middle of its screen (the screen's origin added); a window
// without a screen goes to (0, 0).
void centerOnScreen(QWidget& window);

} // namespace tovra
