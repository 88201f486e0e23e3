#pragma once

#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/FileModel/File.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tovra {

class ActionRepository;
class ListView;
class MutableListModel;
class PaneContext;
class WindowContext;

// What a pane's list delegate reads and drives on its pane: the list model, the list's display mode and
// geometry, the pane's view and its window. The pane view controller implements it. Main thread only.
class ListDelegateHost {
public:
    virtual ~ListDelegateHost() = default;

    // --- The list ---
    virtual MutableListModel& listModel() = 0;
    // The pane's list view; null while it has none.
    virtual ListView* listView() const = 0;
    // Null while the list has none.
    virtual const DisplayMode* displayMode() const = 0;
    // A table, or names in one column: left and right act as home and end.
    virtual bool isSingleColumn() const = 0;
    // The height of the list's visible part and of the whole list view, in list coordinates.
    virtual double visibleHeight() const = 0;
    virtual double frameHeight() const = 0;

    // --- The pane's view ---
    virtual void redrawItems(const std::vector<std::int64_t>& indices) = 0;
    // Scrolls the least distance that shows the row completely.
    virtual void scrollToItem(std::int64_t index) = 0;
    virtual void ensureCurrentItemVisible() = 0;
    virtual void updateQuickSelectIndicator() = 0;
    // Shows briefly that quick select matches nothing.
    virtual void flashQuickSelectField() = 0;
    virtual void redrawTableHeader() = 0;
    // "behavior.quickSelect.activateOnAnyCharacter" and "behavior.quickSelect.deactivateWhenUnfocused".
    virtual bool activateQuickSelectOnAnyCharacter() const = 0;
    virtual bool deactivateQuickSelectWhenUnfocused() const = 0;
    // "behavior.table.rightClickSelect": a right click toggles the row's selection, and only a long right
    // press shows the context menu. Off unless the pane reads it.
    virtual bool rightClickSelect() const { return false; }

    // --- The window ---
    // The pane as actions see it; null once it has gone (and unless the pane gives it).
    virtual std::shared_ptr<PaneContext> paneContext() const { return nullptr; }
    // Null once the window has gone.
    virtual std::shared_ptr<WindowContext> windowContext() const = 0;
    virtual std::shared_ptr<ActionRepository> actionRepository() const = 0;
    // Makes this pane its window's active pane.
    virtual void becomeActivePane() = 0;
    // Copies or moves files dropped on the list into target.
    virtual void dropFiles(const std::vector<File>& files, const File& target, CopyMode mode) = 0;
};

} // namespace tovra
