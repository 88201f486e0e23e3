#pragma once

#include "TovraApi/UI/WindowContext.h"

#include <memory>

namespace tovra {

class TerminalManager;

// A main window as its panes see it: the window context, through whose run() a pane's actions go, and the
// window's terminal area.
class WindowController : public WindowContext {
public:
    // Made with the window; never null.
    virtual std::shared_ptr<TerminalManager> terminalManager() const = 0;
};

} // namespace tovra
