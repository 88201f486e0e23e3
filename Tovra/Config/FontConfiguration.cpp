/*
 * Builds the font keys of the "fonts" section, with defaults that take the family from the desktop
 * but fix size and weight here. Each default is computed inside its key's static on first call, so
 * the desktop is asked once per key and not when the program loads. Listing the declared keys
 * builds all of them, so it needs the QGuiApplication just as a single accessor does.
 */
#include "Tovra/Config/FontConfiguration.h"

#include <QFontDatabase>

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

// Starts from the desktop's font and overwrites its size and weight, so a user's desktop font size
// has no effect on the defaults. The size is in points and may be fractional.
QFont systemFont(QFontDatabase::SystemFont which, double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QFontDatabase::systemFont(which);
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

// Shared by every key but the title, so changing the 12 here changes all their defaults together.
QFont generalFont(QFont::Weight weight = QFont::Normal) {
    return systemFont(QFontDatabase::GeneralFont, 12, weight);
}

} // namespace

const std::shared_ptr<const FontConfiguration>& FontConfiguration::instance() {
    static const auto slice = std::make_shared<const FontConfiguration>();
    return slice;
}

// The only default built on TitleFont, and the only one at 13 points.
const ConfigurationKey<QFont>& FontConfiguration::title() {
    static const auto key =
        fontKey("title", systemFont(QFontDatabase::TitleFont, 13), KeyDoc("Title bar font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::files() {
    static const auto key = fontKey("files", generalFont(), KeyDoc("File list font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::breadcrumbs() {
    static const auto key = fontKey("breadcrumbs", generalFont(), KeyDoc("Breadcrumbs font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::tableHeader() {
    static const auto key = fontKey("tableHeader", generalFont(), KeyDoc("Table header font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::statusBar() {
    static const auto key = fontKey("statusBar", generalFont(), KeyDoc("Status bar font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::actionBar() {
    static const auto key = fontKey("actionBar", generalFont(), KeyDoc("Action bar font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::tabs() {
    static const auto key = fontKey("tabs", generalFont(), KeyDoc("Tabs font", T::array));
    return key;
}

// Passes Bold where the other general-font keys leave the weight at Normal.
const ConfigurationKey<QFont>& FontConfiguration::virtualTabs() {
    static const auto key =
        fontKey("virtualTabs", generalFont(QFont::Bold), KeyDoc("Ephemeral tabs font", T::array));
    return key;
}

const ConfigurationKey<QFont>& FontConfiguration::preferences() {
    // The general font's digits are those the desktop's proportional fonts give; no font of the desktop
    // is set aside for monospaced digits.
    static const auto key =
        fontKey("preferences", generalFont(), KeyDoc("Preferences editor font", T::array));
    return key;
}

// Must name each accessor above; a font key left out still works through its accessor but is
// absent from the declared list.
std::vector<AnyConfigurationKey> FontConfiguration::declaredKeys() {
    return {title().erased(),       files().erased(),       breadcrumbs().erased(),
            tableHeader().erased(), statusBar().erased(),   actionBar().erased(),
            tabs().erased(),        virtualTabs().erased(), preferences().erased()};
}

} // namespace tovra
