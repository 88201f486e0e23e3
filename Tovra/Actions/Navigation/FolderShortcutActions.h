#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>

namespace tovra {

class File;

namespace Internal {

// Loads a fixed folder into the active pane, whether it exists or not (the list reports a missing one).
class FolderShortcutAction : public Action {
public:
    using Folder = std::function<File()>;

    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

protected:
    explicit FolderShortcutAction(Folder folder) : m_folder(std::move(folder)) {}

private:
    Folder m_folder;
};

} // namespace Internal

// "core.open.config.folder": the configuration folder.
class OpenConfigurationFolderAction final : public Internal::FolderShortcutAction {
public:
    explicit OpenConfigurationFolderAction(Folder folder) : FolderShortcutAction(std::move(folder)) {}
    // On the local file system.
    static const std::shared_ptr<OpenConfigurationFolderAction>& shared();

    std::string id() const override { return "core.open.config.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.configuration.directory"; }
    std::string name() const override { return "Open Configuration Folder"; }
    std::string shortName() const override { return "Configuration Folder"; }
};

// "core.open.plugin.folder": the "Plugins" folder of the configuration folder.
class OpenPluginsFolderAction final : public Internal::FolderShortcutAction {
public:
    explicit OpenPluginsFolderAction(Folder folder) : FolderShortcutAction(std::move(folder)) {}
    // On the local file system.
    static const std::shared_ptr<OpenPluginsFolderAction>& shared();

    std::string id() const override { return "core.open.plugin.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.plugin.directory"; }
    std::string name() const override { return "Open Plugin Directory"; }
    std::string shortName() const override { return "Plugin Directory"; }
};

// "core.recent.clear": empties the active pane's history down to its current folder.
class ClearRecentLocationsAction final : public Action {
public:
    static const std::shared_ptr<ClearRecentLocationsAction>& shared();

    std::string id() const override { return "core.recent.clear"; }
    std::optional<std::string> deprecatedId() const override { return "core.clear.recent.directories"; }
    std::string name() const override { return "Clear Recent Locations"; }
    std::string shortName() const override { return "Clear Recent"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}
};

} // namespace tovra
