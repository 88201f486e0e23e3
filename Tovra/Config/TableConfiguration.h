/*
 * Declares the typed settings for file lists, among them icons, colors, selection and the affixes
 * around folder names. The section is a slice with one base path, a shared instance and a static
 * accessor per setting. Each accessor returns a reference, so the key it names has to outlive the
 * call.
 */
#pragma once

#include "TovraApi/Configuration/ConfigurationSlice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The "behavior.table" section: how file lists behave and look.
class TableConfiguration final : public ConfigurationSliceBase<TableConfiguration> {
public:
    static ConfigurationPath staticBasePath() { return ConfigurationPath{"behavior", "table"}; }
    static std::string staticDescription() { return "File table/list behavior"; }
    // The accessors return keys of several value types (bool, integer, text, float);
    // AnyConfigurationKey lets them share one vector.
    static std::vector<AnyConfigurationKey> declaredKeys();

    static const std::shared_ptr<const TableConfiguration>& instance();

    static const ConfigurationKey<bool>& showIcons();
    static const ConfigurationKey<bool>& useAlternateColor();
    static const ConfigurationKey<std::int64_t>& iconSize();
    static const ConfigurationKey<bool>& circularSelection();
    static const ConfigurationKey<bool>& hideExtensions();
    // Around folder names, e.g. "[" and "]"; empty by default.
    static const ConfigurationKey<std::string>& folderPrefix();
    static const ConfigurationKey<std::string>& folderSuffix();
    static const ConfigurationKey<bool>& showGoUpFolder();
    static const ConfigurationKey<bool>& selectGoUpFolderOnEnter();
    // -1: no limit.
    static const ConfigurationKey<std::int64_t>& maxItemCount();
    static const ConfigurationKey<float>& verticalPadding();
    static const ConfigurationKey<bool>& rightClickSelect();
    static const ConfigurationKey<bool>& colorHighlighting();
};

} // namespace tovra
