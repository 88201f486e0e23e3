/*
 * Maps quick-select modes to their configuration names and back through one table, and builds the
 * keys of the "behavior.quickSelect" section. The mode key brings its own pair of conversion
 * functions based on that table, while the bool keys use the common helper. Keys are built on
 * first call and shared from then on.
 */
#include "Tovra/Config/QuickSelectConfiguration.h"

#include <array>
#include <utility>

namespace tovra {

namespace {

using T = KeyDoc::TypeConstraints;

// Serves both directions, so a new mode needs its row here to be written and read. The array's
// size is spelled out and must grow with it.
constexpr std::array<std::pair<QuickSelectMode, std::string_view>, 4> modeNames = {{
    {QuickSelectMode::regex, "regex"},
    {QuickSelectMode::substring, "substring"},
    {QuickSelectMode::word, "word"},
    {QuickSelectMode::prefix, "prefix"},
}};

} // namespace

std::string_view rawValue(QuickSelectMode mode) {
    for (const auto& [candidate, name] : modeNames) {
        if (candidate == mode)
            return name;
    }
    // Reached only for a value outside the table, since each enumerator has a row; it matches the
    // default mode.
    return "word";
}

// The comparison is exact: "regex" is found, while "Regex" and an empty string give none.
std::optional<QuickSelectMode> quickSelectMode(std::string_view raw) {
    for (const auto& [mode, name] : modeNames) {
        if (name == raw)
            return mode;
    }
    return std::nullopt;
}

const std::shared_ptr<const QuickSelectConfiguration>& QuickSelectConfiguration::instance() {
    static const auto slice = std::make_shared<const QuickSelectConfiguration>();
    return slice;
}

std::vector<AnyConfigurationKey> QuickSelectConfiguration::declaredKeys() {
    return {defaultMode().erased(), activateOnAnyCharacter().erased(), deactivateWhenUnfocused().erased(),
            filterMatchedItems().erased()};
}

// Constructed directly because its type is an enum with its own conversions; that is why the base
// path is appended by hand here.
const ConfigurationKey<QuickSelectMode>& QuickSelectConfiguration::defaultMode() {
    static const ConfigurationKey<QuickSelectMode> key(
        staticBasePath().append("defaultMode"), QuickSelectMode::word,
        KeyDoc("Default matching mode", T::string, std::vector<std::string>{"word", "regex", "substring"}),
        [](const QuickSelectMode& mode) -> nodra::ValuePtr {
            // Writes the mode as its name, copied into a std::string for the value.
            return nodra::toNodra(std::string(rawValue(mode)));
        },
        [](const nodra::NodraValue& value) -> std::optional<QuickSelectMode> {
            const std::optional<std::string> text = value.asString();
            // Two failures meet here: a value that is not a string has no text, and an unknown
            // string has no mode. Both end as word, so this function never answers none.
            return (text ? quickSelectMode(*text) : std::nullopt).value_or(QuickSelectMode::word);
        });
    return key;
}

const ConfigurationKey<bool>& QuickSelectConfiguration::activateOnAnyCharacter() {
    static const auto key =
        boolKey("activateOnAnyCharacter", true,
                KeyDoc("Activate Quick Select on any character. If false, pressing '/' is "
                       "required to activate Quick Select.",
                       T::bool_));
    return key;
}

const ConfigurationKey<bool>& QuickSelectConfiguration::deactivateWhenUnfocused() {
    static const auto key = boolKey("deactivateWhenUnfocused", true,
                                    KeyDoc("Deactivate Quick Select when the pane loses focus", T::bool_));
    return key;
}

const ConfigurationKey<bool>& QuickSelectConfiguration::filterMatchedItems() {
    static const auto key =
        boolKey("filterMatchedItems", false,
                KeyDoc("Show only the matched items when Quick Select is active", T::bool_));
    return key;
}

} // namespace tovra
