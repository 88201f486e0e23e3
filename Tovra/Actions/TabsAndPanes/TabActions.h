#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/TerminalAction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The tab actions work on the side of the active pane only (TabManager::getPosition); the tab manager
// inserts, closes (asking about a busy terminal) and switches the tabs.

// "core.tab.new": a tab after the active one showing the active pane's folder, else the default location.
class NewTabAction final : public Action {
public:
    struct Settings {
        // "behavior.files.defaultLocation" on the local file system; absent when it cannot be had.
        std::function<std::optional<File>()> defaultLocation;
        // "behavior.actions.core.tab.new.useDefaults".
        std::function<bool()> useDefaults;
    };
    // Read from the global context's configuration at each use.
    static Settings standardSettings();

    NewTabAction() : NewTabAction(standardSettings()) {}
    explicit NewTabAction(Settings settings) : m_settings(std::move(settings)) {}

    std::string id() const override { return "core.tab.new"; }
    std::optional<std::string> deprecatedId() const override { return "core.new.tab"; }
    std::string name() const override { return "New Tab"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    Settings m_settings;
};

// "core.tab.close": closes the active tab.
class CloseTabAction final : public TerminalAction {
public:
    std::string id() const override { return "core.tab.close"; }
    std::optional<std::string> deprecatedId() const override { return "core.close.tab"; }
    std::string name() const override { return "Close Tab"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// "core.tabs.close.left": closes the tabs before the active one, leftmost first.
class CloseTabsToLeftAction final : public TerminalAction {
public:
    std::string id() const override { return "core.tabs.close.left"; }
    std::string name() const override { return "Close Tabs to Left"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

// "core.tabs.close.right": closes the tabs after the active one, nearest first.
class CloseTabsToRightAction final : public TerminalAction {
public:
    std::string id() const override { return "core.tabs.close.right"; }
    std::string name() const override { return "Close Tabs to Right"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

// "core.tab.close.other": closes every other tab of the active side.
class CloseOtherTabsAction final : public TerminalAction {
public:
    std::string id() const override { return "core.tab.close.other"; }
    std::string name() const override { return "Close Other Tabs"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

// "core.tab.next": the next tab, the first after the last.
class ActivateNextTabAction final : public Action {
public:
    std::string id() const override { return "core.tab.next"; }
    std::optional<std::string> deprecatedId() const override { return "core.activate.next.tab"; }
    std::string name() const override { return "Activate Next Tab"; }
    std::string shortName() const override { return "Next Tab"; }
    std::string menuName() const override { return name(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// "core.tab.previous": the previous tab, the last before the first.
class ActivatePreviousTabAction final : public Action {
public:
    std::string id() const override { return "core.tab.previous"; }
    std::optional<std::string> deprecatedId() const override { return "core.activate.previous.tab"; }
    std::string name() const override { return "Activate Previous Tab"; }
    std::string shortName() const override { return "Previous Tab"; }
    std::string menuName() const override { return name(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// "core.tab.1" … "core.tab.9": the side's Nth tab (counted from 1); nothing when the side has fewer.
class ActivateTabAction final : public Action {
public:
    // index: 1 to 9; any other throws std::out_of_range.
    explicit ActivateTabAction(std::int64_t index, bool displayInActionsPanel = false);

    std::int64_t index() const { return m_index; }
    std::string id() const override;
    std::optional<std::string> deprecatedId() const override;
    std::string name() const override;
    std::string shortName() const override;
    std::string menuName() const override { return name(); }
    bool displayInActionsPanel() const override { return m_displayInActionsPanel; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    std::int64_t m_index;
    bool m_displayInActionsPanel;
};

} // namespace tovra
