#pragma once

namespace tovra {

class PaneHistory;

// A pane that keeps the folders it has shown; "core.back" and "core.forward" walk it.
class PaneWithHistory {
public:
    virtual ~PaneWithHistory() = default;
    virtual PaneHistory& recentLocations() const = 0;
};

} // namespace tovra
