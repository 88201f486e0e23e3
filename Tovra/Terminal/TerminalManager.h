#pragma once

#include "Tovra/Panes/TerminalManager.h"

#include <memory>
#include <vector>

class QSplitter;
class QWidget;

namespace tovra {

class PaneTerminalProvider;

// What the terminal manager needs of its window (the root view): the splitter whose second part is the
// terminal area, and that area. A window may lack either; showing and hiding then do nothing.
class TerminalArea {
public:
    virtual ~TerminalArea() = default;

    virtual QSplitter* terminalSplitView() const = 0;
    virtual QWidget* terminalContainerView() const = 0;
};

// Where the terminal actions find terminal providers: the window controller implements it, together with
// WindowController.
class TerminalWindow {
public:
    virtual ~TerminalWindow() = default;

    // The registered extensions of the PaneTerminalProvider point, in registration order.
    virtual std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const = 0;
};

} // namespace tovra
