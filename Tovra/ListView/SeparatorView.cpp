/*
 * Fills its whole area with one colour and leaves the line's shape to its size constraints, which
 * are set at construction and again at each change of orientation.
 */
#include "Tovra/ListView/SeparatorView.h"

#include <QPainter>

namespace tovra {

SeparatorView::SeparatorView(QWidget* parent) : QWidget(parent) {
    applyThickness();
}

void SeparatorView::setSeparatorColor(const QColor& color) {
    m_separatorColor = color;
    update();
}

void SeparatorView::setHorizontal(bool horizontal) {
    m_isHorizontal = horizontal;
    applyThickness();
    update();
}

void SeparatorView::applyThickness() {
    // Lift the other orientation's fixed size before fixing this one.
    if (m_isHorizontal) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // setFixedHeight(1) limits both minimum and maximum height; kept after a switch to
        // vertical, it would shrink the line to a single pixel.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void SeparatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_separatorColor);
}

} // namespace tovra
