#pragma once

#include "TovraApi/FileModel/File.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace tovra {

class ListModel;

// What a preserved state reads and changes of a list model's state: the loaded entries, which entry each
// display position shows, the cursor and the selection. The list model's state implements it.
class PreservableListState {
public:
    using RawIndexSet = std::unordered_set<std::int64_t>;

    virtual ~PreservableListState() = default;

    // Whether a folder is loaded; without one there are no entries.
    virtual bool hasLoadedFolder() const = 0;
    // The raw index (the entry's position in the loaded folder) of each display position; -1 is the
    // go-up row.
    virtual std::span<const std::int64_t> displayRawIndices() const = 0;
    // The file of the loaded entry at rawIndex ≥ 0.
    virtual const File& entryFile(std::int64_t rawIndex) const = 0;
    // The cursor's display position; negative for none.
    virtual std::int64_t cursorIndex() const = 0;
    virtual void setCursorIndex(std::int64_t index) = 0;
    virtual const RawIndexSet& selectedEntries() const = 0;
    virtual void setSelectedEntries(RawIndexSet rawIndices) = 0;
};

// The cursor and selection of a list, kept while the list model computes its next state and put back into
// that state once it is filtered and ordered. restore runs after the model placed the cursor on a
// requested name and before it places the cursor by default; it changes only the state given.
class PreservedState {
public:
    virtual ~PreservedState() = default;
    virtual void restore(PreservableListState& state) const = 0;
};

// Another folder is loaded: nothing carries over.
class EmptyPreservedState final : public PreservedState {
public:
    void restore(PreservableListState&) const override {}
};

// The same folder data filtered or ordered anew: raw indices stay valid, so they are what is kept.
class LightPreservedState final : public PreservedState {
public:
    static LightPreservedState capture(const PreservableListState& state, bool keepCursor,
                                       bool keepSelection);

    // The cursor goes back to its entry (0 when it was on the go-up row); when the entry is no longer
    // shown, to its old position clamped to the list, unless the model placed it already. A kept selection
    // replaces the new one, also when it is empty.
    void restore(PreservableListState& state) const override;

    std::optional<std::int64_t> currentRawIndex;
    std::optional<std::int64_t> currentIndex;
    std::optional<PreservableListState::RawIndexSet> selection;
};

// The current folder reloaded: raw indices change, so the files are what is kept.
class FullPreservedState final : public PreservedState {
public:
    // model answers for the state's rows which are selected and what the row after the cursor is.
    static FullPreservedState capture(const ListModel& model, const PreservableListState& state,
                                      bool keepCursor, bool keepSelection);

    // The cursor goes to its file, else to the first unselected row after it, else (when the model placed
    // no cursor) to its old position clamped to the list. The kept files that are still there become the
    // selection; when none is, the model's selection stays.
    void restore(PreservableListState& state) const override;

    std::optional<File> current;
    // The file of the first row after the cursor that was not selected.
    std::optional<File> next;
    std::optional<std::int64_t> currentIndex;
    std::optional<std::vector<File>> selection;
};

} // namespace tovra
