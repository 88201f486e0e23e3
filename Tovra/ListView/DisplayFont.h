#pragma once

#include <QFont>

namespace tovra {

// Configured font sizes are pixel sizes: a font "[Name, 12]" draws 12 device-independent pixels high,
// whatever the screen's dots per inch. Every view turns a configured font into the one it draws with here.
// Sizes are rounded to whole pixels, at least 1; a font that already has a pixel size is returned as is.
QFont displayFont(const QFont& configured);

// The two vertical measures that views lay text out with, in device-independent pixels. Views take this
// value instead of asking the font, so that tests can lay out with exact numbers.
struct FontMetricsValue {
    // The height of the font's bounding rectangle: ascent plus descent.
    double lineHeight = 0;
    double capHeight = 0;

    // The measures of font as drawn.
    static FontMetricsValue of(const QFont& font);

    bool operator==(const FontMetricsValue&) const = default;
};

} // namespace tovra
