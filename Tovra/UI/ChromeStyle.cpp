/*
 * Treats only an explicitly hidden strip as having no height.
 */
#include "Tovra/UI/ChromeStyle.h"

namespace tovra {

int chromeHeight(const QWidget& strip, int height) {
    return strip.isHidden() && strip.testAttribute(Qt::WA_WState_ExplicitShowHide) ? 0 : height;
}

} // namespace tovra
