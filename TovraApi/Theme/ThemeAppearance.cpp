/*
 * Switches widgets and the whole application between light, dark and the desktop's own look. A
 * widget's appearance is kept as a dynamic property, which effectiveAppearance finds by walking up
 * the parents, and as a palette for the standard widgets. The application's appearance lives in
 * one static record together with the desktop palettes it replaced, so that they can be put back.
 * That record is filled when the application leaves the desktop's look and must not be refilled
 * until it has returned to it.
 */
#include "TovraApi/Theme/ThemeAppearance.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QPalette>
#include <QToolTip>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

namespace tovra {

namespace {

// Written by applyAppearance and read by effectiveAppearance; its value is "dark" or "light", and
// a widget without an appearance of its own does not have the property.
constexpr const char* appearanceProperty = "tovraAppearance";

// Widget classes a desktop's platform theme may give palettes of their own; such a palette would win over
// the application's.
constexpr const char* desktopPaletteClasses[] = {
    "QAbstractButton", "QToolButton",      "QCheckBox",    "QRadioButton", "QHeaderView", "QAbstractItemView",
    "QItemDelegate",   "QMessageBoxLabel", "QTabBar",      "QLabel",       "QGroupBox",   "QMenu",
    "QMenuBar",        "QTextEdit",        "QTextControl", "QLineEdit",    "QComboBox",   "QAbstractSpinBox",
};

// The source colours for makePalette. The sets below name their fields in this order, as
// designated initialisers require; a field left out would be an invalid QColor.
struct Colors {
    QColor window, windowText, base, alternateBase, text, button, buttonText, light, midlight, mid, dark,
        shadow, highlight, highlightedText, toolTipBase, toolTipText, placeholderText, link, linkVisited,
        brightText, disabledText, disabledHighlight, disabledHighlightedText;
};

// Text colours reach at least 4.5:1 on the backgrounds they are drawn on, disabled text 3:1.
const Colors darkColors{
    .window = QColor(0x2B, 0x2B, 0x2E),
    .windowText = QColor(0xE8, 0xE8, 0xE8),
    .base = QColor(0x1E, 0x1E, 0x21),
    .alternateBase = QColor(0x27, 0x27, 0x2A),
    .text = QColor(0xE8, 0xE8, 0xE8),
    .button = QColor(0x37, 0x37, 0x3B),
    .buttonText = QColor(0xE8, 0xE8, 0xE8),
    .light = QColor(0x58, 0x58, 0x5E),
    .midlight = QColor(0x46, 0x46, 0x4B),
    .mid = QColor(0x24, 0x24, 0x27),
    .dark = QColor(0x18, 0x18, 0x1A),
    .shadow = QColor(0x0C, 0x0C, 0x0D),
    .highlight = QColor(0x2F, 0x6B, 0xD0),
    .highlightedText = QColor(0xFF, 0xFF, 0xFF),
    .toolTipBase = QColor(0x3C, 0x3C, 0x40),
    .toolTipText = QColor(0xF0, 0xF0, 0xF0),
    .placeholderText = QColor(0x9A, 0x9A, 0x9E),
    .link = QColor(0x7D, 0xB3, 0xFF),
    .linkVisited = QColor(0xC4, 0xA0, 0xFF),
    .brightText = QColor(0xFF, 0xFF, 0xFF),
    .disabledText = QColor(0x86, 0x86, 0x8B),
    .disabledHighlight = QColor(0x3A, 0x3A, 0x3E),
    .disabledHighlightedText = QColor(0xA8, 0xA8, 0xAC),
};

// From light through midlight, button, mid and dark to shadow, the shades get darker step by step,
// as in the dark set, so that bevels keep their lit and shaded sides. As an example of the
// contrast rule, placeholderText 0x6B on window 0xEF gives (0.863 + 0.05) / (0.147 + 0.05), about
// 4.6:1.
const Colors lightColors{
    .window = QColor(0xEF, 0xEF, 0xEF),
    .windowText = QColor(0x1A, 0x1A, 0x1A),
    .base = QColor(0xFF, 0xFF, 0xFF),
    .alternateBase = QColor(0xF5, 0xF5, 0xF5),
    .text = QColor(0x1A, 0x1A, 0x1A),
    .button = QColor(0xE8, 0xE8, 0xE8),
    .buttonText = QColor(0x1A, 0x1A, 0x1A),
    .light = QColor(0xFF, 0xFF, 0xFF),
    .midlight = QColor(0xF7, 0xF7, 0xF7),
    .mid = QColor(0xB5, 0xB5, 0xB5),
    .dark = QColor(0xA0, 0xA0, 0xA0),
    .shadow = QColor(0x70, 0x70, 0x70),
    .highlight = QColor(0x2A, 0x62, 0xC9),
    .highlightedText = QColor(0xFF, 0xFF, 0xFF),
    .toolTipBase = QColor(0xFF, 0xFF, 0xE1),
    .toolTipText = QColor(0x1A, 0x1A, 0x1A),
    .placeholderText = QColor(0x6B, 0x6B, 0x6B),
    .link = QColor(0x0B, 0x57, 0xD0),
    .linkVisited = QColor(0x6A, 0x1B, 0x9A),
    .brightText = QColor(0xFF, 0xFF, 0xFF),
    .disabledText = QColor(0x7C, 0x7C, 0x7C),
    .disabledHighlight = QColor(0xD6, 0xD6, 0xD6),
    .disabledHighlightedText = QColor(0x5E, 0x5E, 0x5E),
};

QPalette makePalette(const Colors& c) {
    QPalette palette;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // focus. Disabled differs only in its text and highlight colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor& text = disabled ? c.disabledText : c.text;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, disabled ? c.disabledText : c.windowText);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.buttonText);
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Midlight, c.midlight);
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, c.shadow);
        palette.setColor(group, QPalette::Highlight, disabled ? c.disabledHighlight : c.highlight);
        palette.setColor(group, QPalette::HighlightedText,
                         disabled ? c.disabledHighlightedText : c.highlightedText);
        palette.setColor(group, QPalette::ToolTipBase, c.toolTipBase);
        palette.setColor(group, QPalette::ToolTipText, c.toolTipText);
        // Disabled fields show their placeholder in the same colour as other disabled text.
        palette.setColor(group, QPalette::PlaceholderText, disabled ? c.disabledText : c.placeholderText);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.linkVisited);
        palette.setColor(group, QPalette::BrightText, c.brightText);
        palette.setColor(group, QPalette::NoRole, QColor());
    }
    return palette;
}

// What the desktop gave before the first appearance replaced it, to give it back.
struct ApplicationPalettes {
    // Empty while the application follows the desktop; the palettes below are then not consulted,
    // and the next appearance captures them anew.
    std::optional<ThemeAppearance> appearance;
    QPalette desktop;
    QPalette toolTip;
    // Only the widget classes whose palette differed from the application's, by class name.
    std::vector<std::pair<QByteArray, QPalette>> classes;
};

// Built on first use and changed without a lock, so it belongs to the GUI thread, like the widget
// calls around it.
ApplicationPalettes& applicationPalettes() {
    static ApplicationPalettes palettes;
    return palettes;
}

} // namespace

QPalette ThemeAppearances::palette(std::optional<ThemeAppearance> appearance) {
    // Once an appearance is applied, QApplication::palette() returns that appearance's colours, so
    // the desktop's must come from the saved copy. Before that, the live palette is the desktop's.
    if (!appearance)
        return applicationPalettes().appearance ? applicationPalettes().desktop : QApplication::palette();
    // Each palette is built once; QPalette shares its data implicitly, so returning copies is
    // cheap.
    static const QPalette dark = makePalette(darkColors);
    static const QPalette light = makePalette(lightColors);
    return *appearance == ThemeAppearance::dark ? dark : light;
}

void ThemeAppearances::applyAppearance(QWidget& widget, std::optional<ThemeAppearance> appearance) {
    // Setting an invalid QVariant removes a dynamic property, so effectiveAppearance then passes
    // over this widget and goes on to its parent.
    widget.setProperty(appearanceProperty,
                       appearance ? QVariant(*appearance == ThemeAppearance::dark ? "dark" : "light")
                                  : QVariant());
    // An empty palette drops the widget's own: it takes its parent's, a window the application's.
    const bool followsApplication = widget.isWindow() && appearance == applicationAppearance();
    // Only windows may drop their palette for matching the application: a child inherits from its
    // parent, which may have another appearance, so it needs the palette itself.
    widget.setPalette(!appearance || followsApplication ? QPalette() : palette(appearance));
    // Views that paint from the property need a repaint even when the palette stays equal and Qt
    // sees no change.
    widget.update();
}

void ThemeAppearances::applyApplicationAppearance(std::optional<ThemeAppearance> appearance) {
    auto& saved = applicationPalettes();
    // Covers nothing on nothing too, so restoring without an appearance in place touches no
    // palette.
    if (appearance == saved.appearance)
        return;
    // Captures only on the way from the desktop to an appearance. Going from dark to light skips
    // this, because the palettes in force are then this code's own and saving them would lose the
    // desktop's.
    if (!saved.appearance) {
        saved.classes.clear();
        saved.desktop = QApplication::palette();
        saved.toolTip = QToolTip::palette();
        for (const char* name : desktopPaletteClasses) {
            // For a class without a palette of its own this returns the application's, so the
            // comparison keeps only real differences.
            const QPalette own = QApplication::palette(name);
            if (own != saved.desktop)
                saved.classes.emplace_back(name, own);
        }
    }
    // Recorded before the palettes change, so code that reacts to the change already gets the new
    // value from applicationAppearance().
    saved.appearance = appearance;
    if (appearance) {
        const QPalette chosen = palette(appearance);
        QApplication::setPalette(chosen);
        // Must follow the general call, which overrides palettes set for single classes. Only the
        // classes saved above need the chosen palette explicitly; others take the application's.
        for (const auto& [name, desktop] : saved.classes)
            QApplication::setPalette(chosen, name.constData());
        // Tool tips have a palette of their own that QApplication::setPalette does not replace.
        QToolTip::setPalette(chosen);
    } else {
        // An empty palette gives the application the desktop's again, and its later changes with it.
        QApplication::setPalette(QPalette());
        // Again after the general call, so that the classes end with the desktop's palettes rather
        // than the application's.
        for (const auto& [name, desktop] : saved.classes)
            QApplication::setPalette(desktop, name.constData());
        QToolTip::setPalette(saved.toolTip);
    }
}

std::optional<ThemeAppearance> ThemeAppearances::applicationAppearance() {
    return applicationPalettes().appearance;
}

std::optional<ThemeAppearance> ThemeAppearances::effectiveAppearance(const QWidget& widget) {
    // Starts at the widget itself and does not stop at windows, so a dialog with a parent window
    // takes that window's appearance if it has none.
    for (const QWidget* current = &widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(appearanceProperty);
        if (value.isValid())
            return value.toString() == "dark" ? ThemeAppearance::dark : ThemeAppearance::light;
    }
    // The application's appearance is not consulted here: nothing means that no widget on the way
    // up was given one.
    return std::nullopt;
}

bool ThemeAppearances::hasDarkAppearance(const QWidget& widget) {
    if (const auto appearance = effectiveAppearance(widget))
        return *appearance == ThemeAppearance::dark;
    // Without a property the palette in effect decides, which also reflects an appearance given to
    // the whole application. Lightness runs from 0 to 255: the dark set's window colour lies near
    // 44 and the light set's at 239, well to either side of 128.
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

} // namespace tovra
