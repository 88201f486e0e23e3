#pragma once

#include <memory>

class QKeyEvent;

namespace tovra {

class File;
class WindowContext;

// What a pane's terminal reports to: the pane that holds it.
class PaneTerminalDelegate {
public:
    virtual ~PaneTerminalDelegate() = default;

    virtual std::shared_ptr<WindowContext> windowContext() const = 0;
    // A key the terminal did not use: the pane handles it as a hotkey.
    virtual void keyDown(const QKeyEvent& event) = 0;
    // The terminal's working folder changed: the pane loads it.
    virtual void terminalChangedFolder(const File& folder) = 0;
    // The terminal ended: the pane hides it. Any thread; the hiding moves to the main queue.
    virtual void terminalClosed() = 0;
};

} // namespace tovra
