/*
 * Flattens a theme's translucent colours into opaque ones in two layers: the background over the
 * desktop's window colour, then the query colour over that result. The ground therefore has to be
 * computed before queryGround.
 */
#include "Tovra/Popups/PopUpColors.h"

#include "TovraApi/Theme/Theme.h"

namespace tovra {

namespace {

// The colour drawn over an opaque ground.
QColor over(const QColor& color, const QColor& ground) {
    const double alpha = color.alphaF();
    // With alpha 0.25, a top of 1.0 over a bottom of 0.0 gives 0.25. The ground's own alpha is not
    // read.
    const auto mix = [alpha](double top, double bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(float(mix(color.redF(), ground.redF())),
                            float(mix(color.greenF(), ground.greenF())),
                            float(mix(color.blueF(), ground.blueF())));
}

} // namespace

PopUpColors PopUpColors::of(const Theme& theme, const QColor& desktopWindow) {
    PopUpColors colors;
    QColor window = desktopWindow;
    window.setAlpha(255);
    colors.ground = over(theme.base().background, window);
    colors.text = theme.base().text;
    colors.queryGround = over(theme.searchBar().queryBackground, colors.ground);
    return colors;
}

} // namespace tovra
