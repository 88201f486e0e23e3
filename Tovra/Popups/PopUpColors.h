#pragma once

#include <QColor>

namespace tovra {

class Theme;

// The grounds that pop-ups draw a theme's texts on (the search bars, the titles of filterable menus): the
// theme's own background, whatever the desktop's palette, so that the theme's texts read on it.
struct PopUpColors {
    // base.background over the desktop's window colour.
    QColor ground;
    // base.text.
    QColor text;
    // searchBar.query.background over the ground.
    QColor queryGround;

    static PopUpColors of(const Theme& theme, const QColor& desktopWindow);
};

} // namespace tovra
