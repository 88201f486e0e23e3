#pragma once

#include "Ostrel/values/Geometry.h"
#include "TovraApi/FileModel/FilePointer.h"
#include "TovraApi/UI/ListModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

// A list model that can be loaded, refreshed and whose cursor and selection can be changed.
//
// Indices and ranges outside 0 ..< count() are the caller's fault; the Lua members refuse them with an
// error before they reach the model. Its requirements do nothing by default (see ListModel).
class MutableListModel : public ListModel {
public:
    // Scripts know one list model type, by the name its texts give it.
    OSTREL_LUA_TYPE_NAME("ListModel")

    using Step = std::function<std::int64_t(std::int64_t)>;

    virtual void setShowHiddenFiles(bool /*show*/) {}
    virtual MutableQuickSelectState& mutableQuickSelect();
    const QuickSelectState& quickSelect() const override;
    virtual void setOrdering(const ListOrdering& /*ordering*/) {}
    // Reloads the folder; afterwards the cursor goes to the row named nameToSelect when one is given.
    virtual void refresh(bool /*force*/, const std::optional<std::string>& /*nameToSelect*/) {}
    virtual void load(const std::shared_ptr<FilePointer>& /*ptr*/,
                      const std::optional<std::string>& /*nameToSelect*/) {}
    virtual void setCurrentIndex(std::int64_t /*index*/) {}
    // Whether a visible row has that name; false leaves the cursor alone.
    virtual bool moveCursor(const std::string& /*name*/) { return false; }
    // Half-open ranges of visible indices.
    virtual void select(ostrel::IntRange /*range*/) {}
    virtual void deselect(ostrel::IntRange /*range*/) {}
    virtual void invertSelection(ostrel::IntRange /*range*/) {}
    virtual void setSelectedIndices(const std::vector<std::int64_t>& /*indices*/) {}
    // Runs the block now when nothing is pending, else once the pending load or recalculation is applied
    // (replacing a block kept before).
    virtual void afterRefresh(std::function<void(MutableListModel&)> block) { block(*this); }

    // Searches from start with step for a row that quick select accepts; the start when none does. The
    // step decides direction and wrapping; coming back to the start ends the search.
    std::int64_t findQuickSelectMatch(std::int64_t start, const Step& next);

    void refresh(bool force) { refresh(force, std::nullopt); }
    void load(const File& folder, const std::optional<std::string>& nameToSelect = std::nullopt);
    void load(const std::shared_ptr<FilePointer>& ptr) { load(ptr, std::nullopt); }
    void selectAll();
    void deselectAll();
    void moveCursorToTop();
    void moveCursorToBottom();
    void select(std::int64_t index) { select(ostrel::IntRange{index, index + 1}); }
    void deselect(std::int64_t index) { deselect(ostrel::IntRange{index, index + 1}); }
    void invertSelection(std::int64_t index);
    void invertSelection();
    void selectCurrent() { select(currentIndex()); }
    void invertSelectionCurrent() { invertSelection(currentIndex()); }

    ostrel::LuaMembers luaMembers() const override;

private:
    Internal::InertQuickSelectState m_quickSelect;
};

} // namespace tovra
