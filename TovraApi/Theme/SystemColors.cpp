/*
 * Maps the roles of a Qt palette onto the named colours the system theme uses. There are fewer
 * roles than names, so several names share one, such as Window for both windowBackground and
 * underPageBackground. The result is a plain snapshot: a later palette change does not reach it.
 */
#include "TovraApi/Theme/SystemColors.h"

#include <QPalette>

namespace tovra {

SystemColors SystemColors::fromPalette(const QPalette& palette) {
    SystemColors colors;
    colors.controlBackground = palette.color(QPalette::Base);
    colors.separator = palette.color(QPalette::Mid);
    colors.text = palette.color(QPalette::Text);
    colors.underPageBackground = palette.color(QPalette::Window);
    colors.windowBackground = palette.color(QPalette::Window);
    colors.windowFrameText = palette.color(QPalette::WindowText);
    colors.controlAccent = palette.color(QPalette::Highlight);
    colors.selectedControl = palette.color(QPalette::Highlight);
    colors.selectedText = palette.color(QPalette::HighlightedText);
    // Asks for the Inactive group explicitly, the colours of a window without focus; the other
    // lookups use the palette's current group.
    colors.unemphasizedSelectedText = palette.color(QPalette::Inactive, QPalette::HighlightedText);
    colors.alternatingContentBackground1 = palette.color(QPalette::Base);
    colors.alternatingContentBackground2 = palette.color(QPalette::AlternateBase);
    colors.label = palette.color(QPalette::WindowText);
    colors.secondaryLabel = palette.color(QPalette::PlaceholderText);
    colors.textBackground = palette.color(QPalette::Base);
    colors.placeholderText = palette.color(QPalette::PlaceholderText);
    colors.grid = palette.color(QPalette::Mid);
    colors.highlight = palette.color(QPalette::Light);
    // The palette has no roles for these hues, so they are fixed and stay the same on light and
    // dark desktops.
    colors.systemRed = QColor(Qt::red);
    colors.systemOrange = QColor(255, 128, 0);
    colors.systemGreen = QColor(Qt::darkGreen);
    colors.systemGray = QColor(Qt::gray);
    colors.systemPink = QColor(255, 105, 180);
    colors.systemYellow = QColor(Qt::darkYellow);
    colors.systemTeal = QColor(Qt::darkCyan);
    return colors;
}

} // namespace tovra
