#pragma once

#include <memory>
#include <vector>

namespace tovra {

class WindowController;

// The running application as its main windows see it: which main windows are open, which one is in front,
// and whether the application is quitting. Main thread only.
class AppShell {
public:
    virtual ~AppShell() = default;

    // Every open main window's controller, in the order the windows were opened.
    virtual std::vector<std::shared_ptr<WindowController>> windows() const = 0;

    // True from the moment termination begins; a main window that closes then leaves the saved window
    // states alone (termination saves them).
    virtual bool isBeingTerminated() const = 0;

    // The controller of the front-most main window, or null when no main window is open.
    virtual std::shared_ptr<WindowController> activeWindowController() const = 0;

    // Window opening appends a new main window's controller; a closing window removes its own (by
    // identity, the order of the others kept).
    virtual void addWindow(std::shared_ptr<WindowController> controller) = 0;
    virtual void removeWindow(const WindowController& controller) = 0;
};

} // namespace tovra
