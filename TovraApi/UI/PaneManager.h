#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <memory>

namespace tovra {

class PaneContext;

// The two panes of a main window.
class PaneManager : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("PaneManager")

    // A window always has an active pane.
    virtual std::shared_ptr<PaneContext> activePane() const = 0;
    // The current pane of the other side; null when that side has no tab.
    virtual std::shared_ptr<PaneContext> inactivePane() const = 0;
};

} // namespace tovra
