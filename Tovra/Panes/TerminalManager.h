#pragma once

#include <memory>

namespace tovra {

class PaneTerminal;

// A main window's terminal area below its panes: it shows the active pane's terminal or nothing. Main
// thread only.
class TerminalManager {
public:
    virtual ~TerminalManager() = default;

    // Takes the shown terminal's view out of the area and collapses it; with focusList the pane that owns
    // the terminal gets the keyboard focus in its file list.
    virtual void hideTerminal(bool focusList) = 0;
    // Puts the terminal's view into the area (in place of another pane's) and marks the owning pane's
    // terminal as shown.
    virtual void showTerminal(const std::shared_ptr<PaneTerminal>& terminal) = 0;
};

} // namespace tovra
