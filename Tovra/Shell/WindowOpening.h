#pragma once

#include "Tovra/Shell/MainWindowFrame.h"
#include "Tovra/Shell/WindowControllerImpl.h"
#include "Tovra/State/StateContext.h"
#include "Tovra/State/WindowState.h"

#include <memory>

namespace tovra {

class AppShell;

// Setting up a new main window from a saved state, and filling a window's sides from one.
namespace WindowOpening {

// Places the new window (initialFrame over the placement), sets the divider's starting position and full
// screen from the state, puts the sides' tab containers under their tab bars and gives the tab bars their
// data sources. The window is not shown.
void setUpNewWindow(WindowControllerImpl& controller, const TovraState::WindowState& state,
                    const MainWindowFrame::Placement& placement);

// Adds the state's tabs at the end of their sides, left then right. With activateAll each tab is made
// current and focused in turn; otherwise a side's tab named by activeTabs is made current, and focused on
// the state's active side. A side left without tabs gets a default tab ("left", "right"), current but not
// focused; a pane without an id gets a fresh one. Without an active pane afterwards, the first left tab
// becomes active.
void applyWindowState(const TovraState::WindowState& state, WindowControllerImpl& controller,
                      bool reloadPanes, bool activateAll, const StateContext& context);

// Where a window opened now from the state goes: after the shell's last window, on the screen that holds
// the saved position (else the primary screen).
MainWindowFrame::Placement placementFor(const TovraState::WindowState& state, const AppShell* shell);

// A new main window from the state: made, set up, added to the environment's shell, filled with the state's
// tabs, styled, shown and made the key window.
std::shared_ptr<WindowControllerImpl> openNewWindow(const TovraState::WindowState& state,
                                                    WindowControllerImpl::Environment environment,
                                                    const WindowTabsFactory& tabs,
                                                    const StateContext& context);

// Task dialogs (alerts and conflict questions of queued tasks) open on the shell's front-most main window.
// The shell must outlive the dialogs' use of it.
void installTaskDialogWindow(AppShell& shell);

} // namespace WindowOpening

} // namespace tovra
