#pragma once

#include "Ostrel/values/LuaUserValue.h"

#include <memory>
#include <string>

namespace tovra {

class MutableListModel;
class WindowContext;

// One pane: one file list with its view, inside one tab of one side of a main window.
class PaneContext : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("PaneContext")

    // Unique among the panes of its window (the tab's identifier).
    virtual std::string id() const = 0;
    virtual std::shared_ptr<WindowContext> windowContext() const = 0;
    virtual std::shared_ptr<MutableListModel> model() const = 0;
};

} // namespace tovra
