/*
 * Builds rounded-rectangle outlines and computes where a window sits in the middle of its screen.
 */
#include "Tovra/Shell/WindowGeometry.h"

#include <QScreen>
#include <QWidget>

namespace tovra {

QPainterPath roundedRectPath(const QRectF& rect, qreal r1, qreal r2, qreal r3, qreal r4) {
    const qreal minX = rect.left();
    const qreal minY = rect.top();
    // QRectF::right() is left plus width, without the one-pixel offset of QRect::right().
    const qreal maxX = rect.right();
    const qreal maxY = rect.bottom();
    QPainterPath path;
    const auto corner = [&path](QPointF at, QPointF to) { path.cubicTo(at, at, to); };

    if (r1 > 0) {
        path.moveTo(minX, minY + r1);
        corner({minX, minY}, {minX + r1, minY});
    } else {
        path.moveTo(minX, minY);
    }
    if (r2 > 0) {
        path.lineTo(maxX - r2, minY);
        corner({maxX, minY}, {maxX, minY + r2});
    } else {
        path.lineTo(maxX, minY);
    }
    // r4 comes before r3 because the outline runs clockwise on screen, from top left round to
    // bottom left.
    if (r4 > 0) {
        path.lineTo(maxX, maxY - r4);
        corner({maxX, maxY}, {maxX - r4, maxY});
    } else {
        path.lineTo(maxX, maxY);
    }
    if (r3 > 0) {
        path.lineTo(minX + r3, maxY);
        corner({minX, maxY}, {minX, maxY - r3});
    } else {
        path.lineTo(minX, maxY);
    }
    path.closeSubpath();
    return path;
}

QPoint centeredOrigin(const QRect& screen, const QSize& window) {
    // An 800x600 window on a 1920x1080 screen at (1920, 0) goes to (2480, 240).
    return {screen.x() + (screen.width() - window.width()) / 2,
            screen.y() + (screen.height() - window.height()) / 2};
}

void centerOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    // The frame size is used because move() places a window by its frame, title bar included.
    window.move(screen ? centeredOrigin(screen->geometry(), window.frameGeometry().size()) : QPoint(0, 0));
}

} // namespace tovra
