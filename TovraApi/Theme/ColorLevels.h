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

// `over` painted on an opaque `under`, as a painter blends a colour with alpha: an opaque colour.
QColor composited(const QColor& over, const QColor& under);

// The relative luminance of a colour (0 black … 1 white, its alpha ignored) and the contrast ratio of
// two colours (1 … 21), as readability guidelines measure them.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);

} // namespace tovra
