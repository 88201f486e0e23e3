#include "TovraApi/Theme/ThemeAppearance.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tovra {

namespace {

constexpr const char* appearanceProperty = "tovraAppearance";

} // namespace

void ThemeAppearances::applyAppearance(QWidget& widget, std::optional<ThemeAppearance> appearance) {
    widget.setProperty(appearanceProperty,
                       appearance ? QVariant(*appearance == ThemeAppearance::dark ? "dark" : "light")
                                  : QVariant());
    widget.update();
}

std::optional<ThemeAppearance> ThemeAppearances::effectiveAppearance(const QWidget& widget) {
    for (const QWidget* current = &widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(appearanceProperty);
        if (value.isValid())
            return value.toString() == "dark" ? ThemeAppearance::dark : ThemeAppearance::light;
    }
    return std::nullopt;
}

bool ThemeAppearances::hasDarkAppearance(const QWidget& widget) {
    if (const auto appearance = effectiveAppearance(widget))
        return *appearance == ThemeAppearance::dark;
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

} // namespace tovra
