#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>

namespace tovra {

// The icon theme when the platform names none (a plain X session without a desktop), chosen as freedesktop
// applications do: the theme of the user's GTK settings, else the first installed of a short list.
namespace IconThemeChoice {

// The themes tried, in order, when the GTK settings name none that is installed.
inline const QStringList& wellKnownThemes() {
    static const QStringList themes{"Adwaita", "breeze", "hicolor"};
    return themes;
}

// "gtk-icon-theme-name" in the [Settings] group of a GTK settings.ini text; none when it is not set.
std::optional<QString> gtkIconThemeName(std::string_view settings);

// The first name the GTK settings texts give whose theme is installed, else the first installed of
// wellKnownThemes(); none when nothing is installed.
std::optional<QString> choose(const QStringList& gtkSettings,
                              const std::function<bool(const QString&)>& isInstalled);

// Sets Qt's icon theme from the user's GTK 3 and 4 settings or the installed themes when the platform gave
// none, and the first installed well-known theme as the fallback theme. Call once the application object
// exists and before the first icon is looked up.
void apply();

} // namespace IconThemeChoice

} // namespace tovra
