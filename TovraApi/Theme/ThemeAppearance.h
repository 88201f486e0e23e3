#pragma once

#include <optional>

class QWidget;

namespace tovra {

// A window appearance a theme may ask for; no appearance means following the desktop.
enum class ThemeAppearance { light, dark };

// Applies appearances to widgets and tells which one a widget has.
class ThemeAppearances {
public:
    // Sets the widget's appearance (nothing: follow its parent) and lets it repaint.
    static void applyAppearance(QWidget& widget, std::optional<ThemeAppearance> appearance);
    // The appearance set on the widget or its nearest ancestor that has one.
    static std::optional<ThemeAppearance> effectiveAppearance(const QWidget& widget);
    // Dark when the effective appearance is dark, or, without one, when the widget's palette has a dark
    // window colour.
    static bool hasDarkAppearance(const QWidget& widget);
};

} // namespace tovra
