#pragma once

#include <QColor>

namespace tamb {

// The editor's colours: `normal` is the foreground of all text while colouring is on; `error` and `warning`
// the background of diagnostics of those severities; the rest the foreground of what the scanner finds.
// A valid `background` fills the text and the line ruler, with `normal` as the caret's and plain text's
// colour; an invalid one keeps the palette's.
struct ColorScheme {
    QColor normal;
    QColor error;
    QColor warning;
    QColor keyword;
    QColor number;
    QColor string; // delimiters included
    QColor background = QColor();

    bool operator==(const ColorScheme&) const = default;
};

} // namespace tamb
