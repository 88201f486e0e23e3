#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <memory>

class QWidget;

namespace tovra {

class File;
class PaneTerminalDelegate;

// A pane's embedded terminal, contributed by a plug-in through a PaneTerminalProvider.
class PaneTerminal : public ConfigurationListener {
public:
    virtual std::weak_ptr<PaneTerminalDelegate> delegate() const = 0;
    // Set by the pane right after it made the terminal.
    virtual void setDelegate(std::weak_ptr<PaneTerminalDelegate> delegate) = 0;
    // Embedded by the window below the panes.
    virtual QWidget* view() const = 0;
    // A pane whose terminal runs a process asks before its tab closes.
    virtual bool hasRunningProcess() const = 0;
    // The pane now shows folder: the terminal may follow it. A terminal that cannot follow folders ignores
    // it, which is what this default does.
    virtual void changeFolder(const File& folder) { (void)folder; }
    virtual void clearBuffer() = 0;
    virtual void clearScrollBuffer() = 0;
};

} // namespace tovra
