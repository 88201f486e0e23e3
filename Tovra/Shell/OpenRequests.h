#pragma once

#include "Tovra/Shell/OpenWindowOptions.h"
#include "Tovra/State/TovraState.h"
#include "Tovra/State/WindowState.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

class WindowContext;
struct StateContext;

// What the open requests need of the application: its windows.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // The front-most main window, else the one active last; null without a window.
    virtual std::shared_ptr<WindowContext> activeWindow() const = 0;
    // Creates a window from the state and brings it to the front.
    virtual void openNewWindow(const TovraState::WindowState& state) = 0;
    // Inserts the state's tabs at the ends of the window's sides.
    virtual void applyWindowState(const TovraState::WindowState& state, WindowContext& window,
                                  bool reloadPanes, bool activateAll) = 0;
    // Makes the window key and brings it to the front.
    virtual void raise(WindowContext& window) = 0;
};

// Paths that reach the application from outside, and the launch-options file "options.run" that another
// program may leave in the caches folder to say how they open ("in-existing-tab"/"existing-tab",
// "new-window"; one word a line, exact).
namespace OpenRequests {

inline constexpr const char* launchOptionsFileName = "options.run";

OpenWindowOptions parseLaunchOptions(const std::vector<std::string>& words);
// Reads options.run in the folder and deletes it; no options when it is missing or unreadable (an
// unreadable file stays). Reads the disk.
OpenWindowOptions readLaunchOptions(const std::string& cachesFolder);

// The first two paths as panes "pane0" (left) and "pane1" (right) of a window without frame; the rest
// are ignored.
TovraState::WindowState windowStateForPaths(const std::vector<std::string>& paths,
                                            const StateContext& context);

// Opens the state: without newWindow and with a window, one location becomes a tab at the end of the
// active side (or replaces the current tab's folder with reuseCurrentTab) and more are added to their
// sides; otherwise a new window.
void openWindow(WindowOpener& opener, const TovraState::WindowState& state, OpenWindowOptions options,
                const StateContext& context);

} // namespace OpenRequests

} // namespace tovra
