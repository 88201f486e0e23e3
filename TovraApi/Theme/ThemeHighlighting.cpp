/*
 * Turns a few base colours into a larger palette and looks colours up in it by index. The theme's
 * four highlighting colours are read with their defaults, checked for validity, then extended with
 * blends that differ enough from what is already there. Base colours stay in front, so their
 * indexes do not depend on how many blends are added.
 */
#include "TovraApi/Theme/ThemeHighlighting.h"

#include "TovraApi/Theme/ThemeConfiguration.h"

#include <cmath>

namespace tovra {

namespace {

// Both colours are converted to RGB first so that the four channels, alpha included, can be mixed
// one by one.
QColor blended(const QColor& from, const QColor& to, double fraction) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto mix = [fraction](float x, float y) {
        return static_cast<float>(x * (1 - fraction) + y * fraction);
    };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

// Sums the four channel differences, so the result runs from 0 to 4; black to white is 3.
double distance(const QColor& a, const QColor& b) {
    return std::abs(a.redF() - b.redF()) + std::abs(a.greenF() - b.greenF()) +
           std::abs(a.blueF() - b.blueF()) + std::abs(a.alphaF() - b.alphaF());
}

std::vector<QColor> blendedPalette(const std::vector<QColor>& base) {
    std::vector<QColor> palette = base;
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (std::size_t j = 0; j < base.size(); ++j) {
            // Skips a colour paired with itself and also equal duplicates, which would only yield
            // themselves.
            if (base[i] == base[j])
                continue;
            for (int k = 1; k <= 4; ++k) {
                const QColor blend = blended(base[i], base[j], 2.0 * k / 10);
                bool nearExisting = false;
                // Compares with blends added earlier too, so the reverse direction of a pair adds
                // nothing new. Black and white give four greys on the first pass and none on the
                // second: six colours in total.
                for (const auto& existing : palette) {
                    if (distance(blend, existing) <= 0.1) {
                        nearExisting = true;
                        break;
                    }
                }
                if (!nearExisting)
                    palette.push_back(blend);
            }
        }
    }
    return palette;
}

} // namespace

std::optional<ThemeHighlighting> ThemeHighlighting::fromBaseColors(const std::vector<QColor>& baseColors) {
    for (const auto& color : baseColors) {
        if (!color.isValid())
            return std::nullopt;
    }
    return ThemeHighlighting(blendedPalette(baseColors));
}

std::optional<ThemeHighlighting> ThemeHighlighting::fromNodra(const nodra::NodraValue& themeValue) {
    using Files = ThemeConfiguration::Files;
    return fromBaseColors({
        ThemeConfiguration::read(Files::textHighlighting1(), themeValue),
        ThemeConfiguration::read(Files::textHighlighting2(), themeValue),
        ThemeConfiguration::read(Files::textHighlighting3(), themeValue),
        ThemeConfiguration::read(Files::textHighlighting4(), themeValue),
    });
}

QColor ThemeHighlighting::operator[](Index index) const {
    if (m_colors.empty())
        return QColor();
    const auto count = static_cast<std::int64_t>(m_colors.size());
    // The remainder of a negative number is negative or zero, hence the added count: with 6
    // colours, index -1 gives -1, then 5.
    const std::int64_t position = ((index.rawIndex % count) + count) % count;
    return m_colors[static_cast<std::size_t>(position)];
}

} // namespace tovra
