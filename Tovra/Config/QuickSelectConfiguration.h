#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tovra {

// How a quick-select query without a leading "/", "\" or "^" is matched against names.
enum class QuickSelectMode { regex, substring, word, prefix };

// "regex", "substring", "word", "prefix".
std::string_view rawValue(QuickSelectMode mode);
// The mode whose raw value is exactly raw.
std::optional<QuickSelectMode> quickSelectMode(std::string_view raw);

// The "behavior.quickSelect" section.
class QuickSelectConfiguration final : public ConfigurationSliceBase<QuickSelectConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath({"behavior", "quickSelect"}); }
    static std::string staticDescription() { return "'Quick Select' behavior"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const QuickSelectConfiguration>& instance();

    // "defaultMode": a string naming a mode; any other value, a mistyped one included, reads as word
    // (it never falls back to the default file).
    static const ConfigurationKey<QuickSelectMode>& defaultMode();
    // "activateOnAnyCharacter": false means '/' must be typed first.
    static const ConfigurationKey<bool>& activateOnAnyCharacter();
    static const ConfigurationKey<bool>& deactivateWhenUnfocused();
    // "filterMatchedItems": only the matched rows are shown while quick select is active.
    static const ConfigurationKey<bool>& filterMatchedItems();
};

} // namespace tovra
