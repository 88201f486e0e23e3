#pragma once

#include "TovraApi/UI/WindowContext.h"

#include <memory>
#include <string>

namespace tovra {

class PaneContext;
class PaneController;
class TerminalManager;

// A main window as its panes see and drive it: the window context, through whose run() a pane's actions
// go, the terminal area, the main menu, the active pane and the tabs that show the panes. The main window
// implements it; a pane holds it weakly. Main thread only.
class WindowController : public WindowContext {
public:
    // Made with the window; never null.
    virtual std::shared_ptr<TerminalManager> terminalManager() const = 0;

    // Re-reads which main-menu items are enabled and checked for the active pane's current state. A pane
    // asks for it on cursor and selection changes, at most once per event-loop turn.
    virtual void refreshMainMenu() = 0;
    // Makes pane the window's active pane: the other panes show themselves inactive, keys that went to the
    // list of the pane that was active go to the pane's list, and the terminal area shows the pane's terminal
    // when it has one shown, else it is hidden. A pane asks for it when its list gains or is given the
    // keyboard focus, or gets a key or a press, also in a window that is not active. Nothing happens for a
    // pane this window does not hold or the active one.
    virtual void setActivePane(const std::shared_ptr<PaneController>& pane) = 0;
    // The tab of pane takes title as its title and isVirtual as its virtual flag (a folder inside an archive
    // or another non-local file system), and is redrawn. Nothing happens when the window holds no tab for
    // the pane (a pane still being built, or one whose tab has closed).
    virtual void updatePaneTab(const PaneContext& pane, const std::string& title, bool isVirtual) = 0;
};

} // namespace tovra
