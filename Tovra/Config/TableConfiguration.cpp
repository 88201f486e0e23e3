/*
 * Builds the keys for how file tables look and react, each in a function-local static made on
 * first call and shared by reference afterwards. The accessors hold only names, defaults and
 * documentation; none reads another key or a current value. declaredKeys() gathers them in
 * type-erased form, so keys of bool, integer, float and string type fit in one list.
 */
#include "Tovra/Config/TableConfiguration.h"

namespace tovra {

using T = KeyDoc::TypeConstraints;

const std::shared_ptr<const TableConfiguration>& TableConfiguration::instance() {
    static const auto slice = std::make_shared<const TableConfiguration>();
    return slice;
}

const ConfigurationKey<bool>& TableConfiguration::showIcons() {
    static const auto key = boolKey("showIcons", true, KeyDoc("Show item icons", T::bool_));
    return key;
}

const ConfigurationKey<bool>& TableConfiguration::useAlternateColor() {
    static const auto key = boolKey("useAlternateColor", true, KeyDoc("Use alternate row color", T::bool_));
    return key;
}

// A whole number, 16 by default; no range is checked here, so code that reads it must cope with
// zero or negative sizes.
const ConfigurationKey<std::int64_t>& TableConfiguration::iconSize() {
    static const auto key = intKey("iconSize", std::int64_t(16), KeyDoc("Item icon size", T::int_));
    return key;
}

const ConfigurationKey<bool>& TableConfiguration::circularSelection() {
    static const auto key =
        boolKey("circularSelection", false, KeyDoc("Use circular item selection", T::bool_));
    return key;
}

const ConfigurationKey<bool>& TableConfiguration::hideExtensions() {
    static const auto key =
        boolKey("hideExtensions", false, KeyDoc("Hide file extensions in the \"Name\" column", T::bool_));
    return key;
}

// The default is an empty string, which adds nothing to a name; the "[" belongs to the
// documentation and is not the default.
const ConfigurationKey<std::string>& TableConfiguration::folderPrefix() {
    static const auto key = stringKey("folderPrefix", std::string(),
                                      KeyDoc("Folder name prefix", T::string, std::vector<std::string>{"["}));
    return key;
}

// Separate from the prefix: setting one does not set the other, so a name shown as [src] needs "["
// there and "]" here.
const ConfigurationKey<std::string>& TableConfiguration::folderSuffix() {
    static const auto key = stringKey("folderSuffix", std::string(),
                                      KeyDoc("Folder name suffix", T::string, std::vector<std::string>{"]"}));
    return key;
}

const ConfigurationKey<bool>& TableConfiguration::showGoUpFolder() {
    static const auto key = boolKey("showGoUpFolder", true, KeyDoc("Show go-up ('..') folder", T::bool_));
    return key;
}

// Independent of showGoUpFolder here: turning that off leaves this value as it is, so a reader has
// to consider both.
const ConfigurationKey<bool>& TableConfiguration::selectGoUpFolderOnEnter() {
    static const auto key = boolKey("selectGoUpFolderOnEnter", false,
                                    KeyDoc("Select go-up ('..') folder on entering the folder", T::bool_));
    return key;
}

// Limits to 30000 by default. The -1 that lifts the limit is an ordinary integer to this key, so a
// reader must test for it before comparing counts.
const ConfigurationKey<std::int64_t>& TableConfiguration::maxItemCount() {
    static const auto key =
        intKey("maxItemCount", std::int64_t(30000),
               KeyDoc("Maximum displaying number count ('-1' disables the limitation)", T::int_));
    return key;
}

// A float key, so fractions such as the default 0.5 can be kept.
const ConfigurationKey<float>& TableConfiguration::verticalPadding() {
    static const auto key =
        floatKey("verticalPadding", 0.5f, KeyDoc("Additional vertical item padding", T::number));
    return key;
}

// Off by default; turning it on also changes how the context menu is reached, as the documentation
// text tells the user.
const ConfigurationKey<bool>& TableConfiguration::rightClickSelect() {
    static const auto key = boolKey(
        "rightClickSelect", false,
        KeyDoc("Select items on right click (long right click then shows the context menu)", T::bool_));
    return key;
}

const ConfigurationKey<bool>& TableConfiguration::colorHighlighting() {
    static const auto key = boolKey("colorHighlighting", false, KeyDoc("Use color highlighting", T::bool_));
    return key;
}

// The first call builds whichever keys no accessor has built yet. The list is kept by hand, so a
// new key needs its entry here besides its accessor.
std::vector<AnyConfigurationKey> TableConfiguration::declaredKeys() {
    return {showIcons().erased(),         useAlternateColor().erased(), iconSize().erased(),
            circularSelection().erased(), hideExtensions().erased(),    folderPrefix().erased(),
            folderSuffix().erased(),      showGoUpFolder().erased(),    selectGoUpFolderOnEnter().erased(),
            maxItemCount().erased(),      verticalPadding().erased(),   rightClickSelect().erased(),
            colorHighlighting().erased()};
}

} // namespace tovra
