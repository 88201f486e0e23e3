/*
 * Picks an icon theme name for Qt from GTK settings texts and the themes found on disk. apply()
 * reads the settings files and passes their texts to choose(), which parses each with
 * gtkIconThemeName() and checks the name through a callback. Parsing and choosing touch no files
 * themselves, so both work on plain texts and a made-up set of installed themes.
 */
#include "Tovra/Shell/IconThemeChoice.h"

#include "Tovra/UI/LocalFileDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace tovra::IconThemeChoice {

namespace {

// Upper limit for one settings file, 1,048,576 bytes; anything beyond it is not read.
constexpr qint64 kMostSettingsBytes = 1 << 20;

// Returns a view into the same text, so the text must outlive the result. Stripping '\r' lets
// files with CRLF line ends parse like others.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isInstalledTheme(const QString& name) {
    // A folder with the theme's name is not enough; it must hold an index.theme.
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QFileInfo::exists(folder + "/" + name + "/index.theme"))
            return true;
    return false;
}

} // namespace

std::optional<QString> gtkIconThemeName(std::string_view settings) {
    bool inSettings = false;
    std::optional<QString> name;
    while (!settings.empty()) {
        const auto end = settings.find('\n');
        const std::string_view line = trimmed(settings.substr(0, end));
        // After a last line without '\n' the rest becomes empty, which ends the loop.
        settings = end == std::string_view::npos ? std::string_view() : settings.substr(end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // Any other group header switches the flag off again, so the same key in another group
            // is ignored.
            inSettings = line == "[Settings]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inSettings || equals == std::string_view::npos ||
            trimmed(line.substr(0, equals)) != "gtk-icon-theme-name")
            continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        // Strips one matching pair of quotes, so "Adwaita" in quotes gives Adwaita. The size test
        // keeps a lone quote character from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The last entry wins: a later one replaces the earlier name, and an empty later value
        // clears it.
        name = value.empty()
                   ? std::nullopt
                   : std::optional(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    return name;
}

std::optional<QString> choose(const QStringList& gtkSettings,
                              const std::function<bool(const QString&)>& isInstalled) {
    // A name whose theme is not installed does not end the search; the next text is tried, then
    // the well-known themes.
    for (const QString& settings : gtkSettings) {
        const QByteArray text = settings.toUtf8();
        if (const auto name =
                gtkIconThemeName(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
            name && isInstalled(*name))
            return name;
    }
    for (const QString& name : wellKnownThemes())
        if (isInstalled(name))
            return name;
    return std::nullopt;
}

void apply() {
    // With no settings texts, only the well-known themes are considered. This runs before the
    // early return below, so the fallback is set even when the platform already names a theme.
    const QString fallback = choose({}, isInstalledTheme).value_or(QString());
    if (!fallback.isEmpty())
        QIcon::setFallbackThemeName(fallback);
    if (!QIcon::themeName().isEmpty())
        return;
    const QString configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList settings;
    // The order gives GTK 3 precedence over GTK 4; a file that cannot be opened is skipped.
    for (const char* folder : {"gtk-3.0", "gtk-4.0"}) {
        // Read without waiting (a FIFO in its place must not hold start-up) and in a bounded amount (nor a
        // device without end).
        const auto file = openLocalFileDevice(
            QFile::encodeName(configuration + "/" + folder + "/settings.ini").toStdString());
        if (file)
            settings.push_back(QString::fromUtf8(file->read(kMostSettingsBytes)));
    }
    if (const auto chosen = choose(settings, isInstalledTheme))
        QIcon::setThemeName(*chosen);
}

} // namespace tovra::IconThemeChoice
