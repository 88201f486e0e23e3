#pragma once

#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/TabPosition.h"

#include <optional>
#include <string>

namespace tovra {

namespace Internal {

// Loads a folder of the active pane into the inactive pane; the active pane stays as it is. cloneTarget is
// the side the active pane must be on, the side the folder is taken from ("to Left" carries right).
class ClonePaneAction : public Action {
public:
    TabPosition cloneTarget() const { return m_cloneTarget; }
    bool isApplicable(const ActionContext& context) const override;

protected:
    explicit ClonePaneAction(TabPosition cloneTarget) : m_cloneTarget(cloneTarget) {}

private:
    TabPosition m_cloneTarget;
};

// The folder under the cursor: a folder row, the go-up row's parent, else the active pane's folder.
class AbstractClonePaneAction : public ClonePaneAction {
public:
    void apply(const ActionContext& context) const override;

protected:
    using ClonePaneAction::ClonePaneAction;
};

// The active pane's folder.
class AbstractCloneCurrentFolderPaneAction : public ClonePaneAction {
public:
    void apply(const ActionContext& context) const override;

protected:
    using ClonePaneAction::ClonePaneAction;
};

} // namespace Internal

// "core.clone.left": from the right pane, the folder under the cursor into the left pane.
class CloneToLeftPaneAction final : public Internal::AbstractClonePaneAction {
public:
    CloneToLeftPaneAction() : AbstractClonePaneAction(TabPosition::right) {}
    std::string id() const override { return "core.clone.left"; }
    std::optional<std::string> deprecatedId() const override { return "core.clone.to.left"; }
    std::string name() const override { return "Clone to Left"; }
};

// "core.clone.right": from the left pane, the folder under the cursor into the right pane.
class CloneToRightPaneAction final : public Internal::AbstractClonePaneAction {
public:
    CloneToRightPaneAction() : AbstractClonePaneAction(TabPosition::left) {}
    std::string id() const override { return "core.clone.right"; }
    std::optional<std::string> deprecatedId() const override { return "core.clone.to.right"; }
    std::string name() const override { return "Clone to Right"; }
};

// "core.clone.left.folder": the right pane's folder into the left pane.
class CloneCurrentFolderToLeftPaneAction final : public Internal::AbstractCloneCurrentFolderPaneAction {
public:
    CloneCurrentFolderToLeftPaneAction() : AbstractCloneCurrentFolderPaneAction(TabPosition::right) {}
    std::string id() const override { return "core.clone.left.folder"; }
    std::optional<std::string> deprecatedId() const override {
        return "core.clone.current.directory.to.left";
    }
    std::string name() const override { return "Clone Current Folder to Left"; }
    std::string shortName() const override { return "Clone Folder to Left"; }
    std::string menuName() const override { return name(); }
};

// "core.clone.right.folder": the left pane's folder into the right pane.
class CloneCurrentFolderToRightPaneAction final : public Internal::AbstractCloneCurrentFolderPaneAction {
public:
    CloneCurrentFolderToRightPaneAction() : AbstractCloneCurrentFolderPaneAction(TabPosition::left) {}
    std::string id() const override { return "core.clone.right.folder"; }
    std::optional<std::string> deprecatedId() const override {
        return "core.clone.current.directory.to.right";
    }
    std::string name() const override { return "Clone Current Folder to Right"; }
    std::string shortName() const override { return "Clone Folder to Right"; }
    std::string menuName() const override { return name(); }
};

// "core.pane.swap": the active and the inactive pane trade places.
class SwapPanesAction final : public Action {
public:
    std::string id() const override { return "core.pane.swap"; }
    std::optional<std::string> deprecatedId() const override { return "core.swap.panes"; }
    std::string name() const override { return "Swap Panes"; }
    std::string shortName() const override { return "Swap"; }
    std::string menuName() const override { return name(); }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

} // namespace tovra
