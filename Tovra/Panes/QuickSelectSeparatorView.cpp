/*
 * Fills its whole rectangle with one colour, black until another is set. A configuration reload
 * and a direct applyTheme both end in setBorderColor, which stores the colour and requests the
 * repaint; the constructor reads no theme.
 */
#include "Tovra/Panes/QuickSelectSeparatorView.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"

#include <QPainter>

namespace tovra {

QuickSelectSeparatorView::QuickSelectSeparatorView(QWidget* parent) : QWidget(parent) {}

void QuickSelectSeparatorView::setBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void QuickSelectSeparatorView::reloadConfiguration() {
    applyTheme(config()->theme());
}

void QuickSelectSeparatorView::applyTheme(const Theme& theme) {
    setBorderColor(theme.statusBar().borderColor);
}

void QuickSelectSeparatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_borderColor);
}

} // namespace tovra
