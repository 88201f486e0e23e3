#include "TovraApi/Theme/ColorLevels.h"

#include <algorithm>
#include <cmath>

namespace tovra {

QColor blendedColor(const QColor& from, const QColor& to, double fraction) {
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [f](float x, float y) { return static_cast<float>(x * (1 - f) + y * f); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

QColor highlightWithLevel(const QColor& color, double level) {
    return blendedColor(color, QColor(255, 255, 255), level);
}

QColor shadowWithLevel(const QColor& color, double level) {
    return blendedColor(color, QColor(0, 0, 0), level);
}

} // namespace tovra
