#pragma once

#include <optional>

class QPalette;
class QWidget;

namespace tovra {

// A window appearance a theme may ask for; no appearance means following the desktop.
enum class ThemeAppearance { light, dark };

// Applies appearances to widgets and to the application and tells which one a widget has. An appearance
// is a palette for the standard widgets (fields, buttons, menus, alerts, tool tips) and a property that the
// views painted in the theme's own colours read.
class ThemeAppearances {
public:
    // The palette of the standard widgets under an appearance; none: the desktop's own.
    static QPalette palette(std::optional<ThemeAppearance> appearance);
    // Sets the widget's appearance (nothing: follow its parent) and lets it repaint. A window given the
    // application's appearance follows the application, so that it changes with it.
    static void applyAppearance(QWidget& widget, std::optional<ThemeAppearance> appearance);
    // Gives the application the appearance: every window, menu, alert and tool tip that has none of its
    // own, those opened later included, takes its palette. Nothing: the desktop's palette again.
    static void applyApplicationAppearance(std::optional<ThemeAppearance> appearance);
    // The appearance last given to the application; none while it follows the desktop.
    static std::optional<ThemeAppearance> applicationAppearance();
    // The appearance set on the widget or its nearest ancestor that has one.
    static std::optional<ThemeAppearance> effectiveAppearance(const QWidget& widget);
    // Dark when the effective appearance is dark, or, without one, when the widget's palette has a dark
    // window colour.
    static bool hasDarkAppearance(const QWidget& widget);
};

} // namespace tovra
