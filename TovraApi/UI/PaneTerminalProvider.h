#pragma once

#include "TovraApi/Core/Extension.h"

#include <memory>

namespace tovra {

class PaneContext;
class PaneTerminal;
class Path;

// Makes terminals for panes; only the first registered provider is asked.
class PaneTerminalProvider : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<PaneTerminalProvider>(); }

    // A terminal for the pane, started in folder; null when the provider cannot make one.
    virtual std::shared_ptr<PaneTerminal> makeTerminal(const std::shared_ptr<PaneContext>& pane,
                                                       const Path& folder) = 0;
};

} // namespace tovra
