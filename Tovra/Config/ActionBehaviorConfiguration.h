#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The "behavior.actions" section: how the built-in file actions behave. Each key's last component is one
// member named after its action ("core.trash.confirm"), dots included.
class ActionBehaviorConfiguration final : public ConfigurationSliceBase<ActionBehaviorConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath{"behavior", "actions"}; }
    static std::string staticDescription() { return "Action behavior"; }
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const ActionBehaviorConfiguration>& instance();

    static const ConfigurationKey<bool>& tabNewUseDefaults();
    // Completion sounds: a sound name, or null for none.
    static const ConfigurationKey<std::optional<std::string>>& trashCompletionSound();
    static const ConfigurationKey<bool>& trashConfirm();
    static const ConfigurationKey<std::optional<std::string>>& deleteCompletionSound();
    static const ConfigurationKey<bool>& deleteConfirm();
    static const ConfigurationKey<std::optional<std::string>>& diskUsageCompletionSound();
    static const ConfigurationKey<std::optional<std::string>>& copyCompletionSound();
    static const ConfigurationKey<std::optional<std::string>>& duplicateCompletionSound();
    static const ConfigurationKey<std::optional<std::string>>& extractCompletionSound();
    static const ConfigurationKey<std::optional<std::string>>& compressCompletionSound();
    // "prefix" or "substring".
    static const ConfigurationKey<std::string>& lookupMode();
    static const ConfigurationKey<bool>& openPackagesAsFolders();
    static const ConfigurationKey<bool>& openApplicationsAsFolders();
    static const ConfigurationKey<bool>& preferencesUseTextEditor();
    static const ConfigurationKey<bool>& pasteSupportsQuickSelect();
    // Not listed: opening more files at once asks first; 0 never asks.
    static const ConfigurationKey<std::int64_t>& openConfirmationLimit();

    // The folders the sound names are looked up in, as the documentation lists them.
    static const std::string& soundFolderNote();
};

} // namespace tovra
