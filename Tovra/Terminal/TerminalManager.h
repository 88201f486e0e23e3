#pragma once

#include <memory>
#include <vector>

class QSplitter;
class QWidget;

namespace tovra {

class PaneTerminal;
class PaneTerminalProvider;

// A main window's terminal area below both sides: shows at most one terminal, that of the active pane.
class TerminalManager {
public:
    virtual ~TerminalManager() = default;

    // Takes the shown terminal's view out of the area and collapses it; with focusList, the pane that owns
    // the terminal gets the keyboard focus in its file list. The pane's shown flag is left as it is.
    virtual void hideTerminal(bool focusList) = 0;
    // Puts the terminal's view into the area, in place of another pane's, and marks its pane's terminal as
    // shown.
    virtual void showTerminal(const std::shared_ptr<PaneTerminal>& terminal) = 0;
};

// What the terminal manager needs of its window (the root view): the splitter whose second part is the
// terminal area, and that area. A window may lack either; showing and hiding then do nothing.
class TerminalArea {
public:
    virtual ~TerminalArea() = default;

    virtual QSplitter* terminalSplitView() const = 0;
    virtual QWidget* terminalContainerView() const = 0;
};

// The terminal side of a pane, as the terminal manager and the terminal actions use it: the pane controller
// implements it, together with PaneContext and PaneTerminalDelegate.
class TerminalPane {
public:
    virtual ~TerminalPane() = default;

    // The pane's terminal once one was made; null before and after it ended.
    virtual std::shared_ptr<PaneTerminal> paneTerminal() const = 0;
    virtual void setPaneTerminal(std::shared_ptr<PaneTerminal> terminal) = 0;
    // Whether the terminal is meant to be on screen while the pane is active.
    virtual bool isTerminalShown() const = 0;
    virtual void setTerminalShown(bool shown) = 0;
};

// What the terminal actions need of a main window: the window controller implements it, together with
// WindowContext.
class TerminalWindow {
public:
    virtual ~TerminalWindow() = default;

    // The window's terminal manager; every main window has one.
    virtual TerminalManager* terminalManager() const = 0;
    // The registered extensions of the PaneTerminalProvider point, in registration order.
    virtual std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const = 0;
};

} // namespace tovra
