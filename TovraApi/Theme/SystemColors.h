#pragma once

#include <QColor>

class QPalette;

namespace tovra {

// The desktop's named colours that the system theme follows. The application fills it from its
// QPalette when a theme is built; tests give fixed sets.
struct SystemColors {
    QColor controlBackground;
    QColor separator;
    QColor text;
    QColor underPageBackground;
    QColor windowBackground;
    QColor windowFrameText;
    QColor controlAccent;
    QColor selectedControl;
    QColor selectedText;
    QColor unemphasizedSelectedText;
    // The two colours of alternating rows.
    QColor alternatingContentBackground1;
    QColor alternatingContentBackground2;
    QColor label;
    QColor secondaryLabel;
    QColor textBackground;
    QColor placeholderText;
    QColor grid;
    QColor highlight;
    QColor systemRed;
    QColor systemOrange;
    QColor systemGreen;
    QColor systemGray;
    QColor systemPink;
    QColor systemYellow;
    QColor systemTeal;

    // Highlight stands for the accent colour.
    static SystemColors fromPalette(const QPalette& palette);
};

} // namespace tovra
