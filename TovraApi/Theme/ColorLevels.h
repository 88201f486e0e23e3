#pragma once

#include <QColor>

namespace tovra {

// Lighter and darker shades of a colour, for hover, press and stripe shades: every component (alpha too)
// moves the fraction `level` of the way towards opaque white or opaque black. A level of 0 keeps the colour,
// 1 gives white or black; levels outside 0 … 1 are clamped.
QColor highlightWithLevel(const QColor& color, double level);
QColor shadowWithLevel(const QColor& color, double level);

// Moves every component of `from` the fraction of the way towards `to` (clamped to 0 … 1).
QColor blendedColor(const QColor& from, const QColor& to, double fraction);

} // namespace tovra
