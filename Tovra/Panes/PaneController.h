#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneTerminalDelegate.h"

#include <memory>

namespace tovra {

class PaneState;
class PaneTerminal;
class WindowController;

// The object behind one pane as the application sees it: the pane context of actions and scripts, the
// listener of configuration changes and the delegate of its embedded terminal. Main thread only, except
// terminalClosed().
//
// The terminal is in one of three states: none (no terminal, not shown), shown (terminal, shown) and
// hidden (terminal, not shown).
class PaneController : public PaneContext, public ConfigurationListener, public PaneTerminalDelegate {
public:
    // Null once the window has gone.
    virtual std::shared_ptr<WindowController> windowController() const = 0;
    // Set while the pane is built; reading it earlier stops the process.
    virtual PaneState& state() const = 0;

    virtual std::shared_ptr<PaneTerminal> paneTerminal() const = 0;
    virtual void setPaneTerminal(std::shared_ptr<PaneTerminal> terminal) = 0;
    virtual bool isTerminalShown() const = 0;
    virtual void setTerminalShown(bool shown) = 0;
};

} // namespace tovra
