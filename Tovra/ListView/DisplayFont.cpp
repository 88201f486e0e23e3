/*
 * Turns configured fonts into the ones views draw with, and measures them for layout.
 */
#include "Tovra/ListView/DisplayFont.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace tovra {

QFont displayFont(const QFont& configured) {
    QFont font = configured;
    const double points = configured.pointSizeF();
    // pointSizeF() is -1 for a font sized in pixels; 10.5 points become 11 pixels.
    if (points > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    return font;
}

FontMetricsValue FontMetricsValue::of(const QFont& font) {
    const QFontMetricsF metrics(font);
    return {metrics.height(), metrics.capHeight()};
}

} // namespace tovra
