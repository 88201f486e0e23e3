#pragma once

#include "TovraApi/UI/TerminalAction.h"

#include <memory>

namespace tovra {

class PaneContext;
class WindowContext;

// Makes, shows and focuses the pane's terminal (the pane is a PaneController, the window a WindowController
// and a TerminalWindow): a new one from the first terminal provider (started in the
// pane's folder when that is on the local disk, else in the home folder), or the pane's own one. Without a
// provider the pane shows "Terminal plugin is not available".
void openPaneTerminal(const std::shared_ptr<PaneContext>& pane, WindowContext& window);

// "core.terminal.toggle": hides the active pane's shown terminal (it keeps running), or opens it.
class ToggleTerminalAction final : public TerminalAction {
public:
    std::string id() const override { return "core.terminal.toggle"; }
    std::optional<std::string> deprecatedId() const override { return "core.toggle.terminal"; }
    std::string name() const override { return "Toggle Terminal"; }
    // False without an active pane of a window of this program.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

// "core.terminal.activate": moves the focus between the active pane's shown terminal and its file list, or
// opens the terminal.
class ActivateTerminalAction final : public TerminalAction {
public:
    std::string id() const override { return "core.terminal.activate"; }
    std::optional<std::string> deprecatedId() const override { return "core.activate.terminal"; }
    std::string name() const override { return "Activate Terminal"; }
    std::string shortName() const override { return "Terminal"; }
    std::string menuName() const override { return "Activate Terminal"; }
    // False without an active pane of a window of this program.
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
};

} // namespace tovra
