/*
 * Does its arithmetic on RGB components: the shading functions both go through blendedColor, and
 * contrastRatio builds on relativeLuminance. Colours are converted with toRgb() first, so ones
 * given as HSV work too.
 */
#include "TovraApi/Theme/ColorLevels.h"

#include <algorithm>
#include <cmath>

namespace tovra {

QColor blendedColor(const QColor& from, const QColor& to, double fraction) {
    // std::clamp would let NaN through, because its comparisons with NaN are false, so NaN becomes
    // 0 here and keeps `from`.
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

QColor composited(const QColor& over, const QColor& under) {
    const QColor a = over.toRgb();
    const QColor b = under.toRgb();
    const double f = a.alphaF();
    const auto mix = [f](float x, float y) { return static_cast<float>(x * f + y * (1 - f)); };
    // The alpha of `under` is not used, and fromRgbF without an alpha argument gives an opaque
    // colour.
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
}

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto linear = [](double c) {
        // Undoes the sRGB curve before weighting: a component of 0.5 becomes about 0.214.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double x = relativeLuminance(a);
    const double y = relativeLuminance(b);
    // Adding 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace tovra
