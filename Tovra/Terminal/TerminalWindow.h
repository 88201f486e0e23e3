#pragma once

#include <memory>
#include <vector>

namespace tovra {

class PaneTerminalProvider;

// Where the terminal actions find terminal providers: the window controller implements it, together with
// WindowController.
class TerminalWindow {
public:
    virtual ~TerminalWindow() = default;

    // The registered extensions of the PaneTerminalProvider point, in registration order.
    virtual std::vector<std::shared_ptr<PaneTerminalProvider>> paneTerminalProviders() const = 0;
};

} // namespace tovra
