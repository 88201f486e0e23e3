#pragma once

#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/UI/TabPosition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// The errors of a script's call given a pane that has no tab in the window: its own window has closed, or
// it belongs to another window (or to a tab that has closed).
inline constexpr const char* kPaneWindowClosed = "The pane's window is closed";
inline constexpr const char* kPaneNotInWindow = "The pane has no tab in this window";

class File;
class FilePointer;
class PaneContext;

// The tabs of both sides of a main window.
//
// Lua: "getCount", "getTab", "getActiveTabIndex", "open", "close", "activate", "getPosition", "getIndex",
// "getActiveTab"; sides are written "left" and "right". The calls given a pane raise kPaneWindowClosed or
// kPaneNotInWindow for a pane without a tab here.
class TabManager : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("TabManager")

    virtual std::int64_t getCount(TabPosition position) const = 0;
    // index: 0 (leftmost) to count - 1, or counted from the end, -count to -1. Only an existing tab's
    // index may be given; scripts are checked before they get here.
    virtual std::shared_ptr<PaneContext> getTab(TabPosition position, std::int64_t index) const = 0;
    // Negative when the side has no tab.
    virtual std::int64_t getActiveTabIndex(TabPosition position) const = 0;
    virtual TabPosition getPosition(const PaneContext& pane) const = 0;
    // −1 for a pane that has no tab here (of another window, or whose tab has closed).
    virtual std::int64_t getIndex(const PaneContext& pane) const = 0;
    // Opens ptr in a new tab right after origin's tab. inheritState starts it from a copy of origin's saved
    // state, else from the defaults for new panes. Null when no tab was opened (the side is full).
    virtual std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                              const std::shared_ptr<PaneContext>& origin,
                                              const std::optional<std::string>& nameToSelect,
                                              bool inheritState, bool makeCurrent, bool makeActive) = 0;
    // Makes the pane's tab current on its side and the pane the window's active pane.
    virtual void activate(const std::shared_ptr<PaneContext>& pane) = 0;
    virtual void close(const std::shared_ptr<PaneContext>& pane) = 0;

    // Inherits state, current and active.
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                      const std::optional<std::string>& nameToSelect,
                                      const std::shared_ptr<PaneContext>& origin);
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                      const std::optional<std::string>& nameToSelect, bool makeCurrent,
                                      bool makeActive, const std::shared_ptr<PaneContext>& origin);
    std::shared_ptr<PaneContext> open(const File& folder, const std::optional<std::string>& nameToSelect,
                                      const std::shared_ptr<PaneContext>& origin);
    // Null when the side has no tab.
    std::shared_ptr<PaneContext> getActiveTab(TabPosition position) const;

    // For a script's call: raises kPaneWindowClosed or kPaneNotInWindow unless the pane has a tab here.
    void requireTab(ostrel::LuaVirtualMachine& vm, const PaneContext& pane) const;

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
