#pragma once

#include "Ostrel/values/Geometry.h"
#include "Ostrel/values/LuaUserValue.h"
#include "TovraApi/UI/StatusTextManager.h"

#include <optional>

class QMenu;
class QWidget;

namespace tovra {

// The view side of a pane: its widgets, scrolling, a place for pop-ups and its status line.
//
// Lua: "showNotification"(text [, id [, "short"|"long"]]), "addStatusText"(text, id
// [, "beginning"|"middle"|"ending"|"exclusive"]), "removeStatusText"(id), "ensureCurrentItemVisible"(),
// "currentItemRect" (nil without a current row).
class PaneView : public ostrel::LuaUserValue, public StatusTextManager {
public:
    OSTREL_LUA_TYPE_NAME("PaneView")

    using StatusTextManager::removeStatusText;

    // The widget that contains the whole pane.
    virtual QWidget* containerView() const = 0;
    // The file list; it always sits inside a scroll area.
    virtual QWidget* listView() const = 0;
    // Scrolls the least distance that shows the cursor's row completely.
    virtual void ensureCurrentItemVisible() = 0;
    // The cursor's row where the list view draws it (its own coordinates, after scrolling); absent when
    // there is no current row.
    virtual std::optional<ostrel::Rect> currentItemRect() const = 0;
    // Pops the menu up over the pane, near the top left corner of the list's scroll area.
    virtual void popUpMenu(QMenu* menu) = 0;

    void removeStatusText(const StatusText& text) { removeStatusText(text.id()); }

    ostrel::LuaMembers luaMembers() const override;
};

} // namespace tovra
