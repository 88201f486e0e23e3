#pragma once

#include "Tovra/Panes/LoadedFolder.h"
#include "Tovra/Panes/PreservedState.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

namespace tovra {

// What a list shows: the listed folder, the rows in display order, the cursor and the selection.
//
// A row is a raw index into data->children; -1 is the go-up row, always row 0 when present. The cursor
// is a visible index (-1: none); the selection holds raw indices and never -1, only of rows shown: an entry
// that a recalculation hides leaves the selection.
struct ListModelState final : PreservableListState {
    // Null until the first folder is applied.
    std::shared_ptr<const LoadedFolder> data;
    std::vector<std::int64_t> rawIndices;
    std::int64_t currentIndex = -1;
    RawIndexSet selectedRawIndices;

    std::int64_t count() const { return static_cast<std::int64_t>(rawIndices.size()); }
    bool hasGoUpRow() const { return !rawIndices.empty() && rawIndices.front() == -1; }
    // The entry of a raw index; the go-up target for -1 (which must exist).
    const FileInfo& info(std::int64_t rawIndex) const {
        return rawIndex < 0 ? *data->parent : data->children[static_cast<std::size_t>(rawIndex)];
    }

    // --- PreservableListState ---
    bool hasLoadedFolder() const override { return data != nullptr; }
    std::span<const std::int64_t> displayRawIndices() const override { return rawIndices; }
    const File& entryFile(std::int64_t rawIndex) const override { return info(rawIndex).file; }
    std::int64_t cursorIndex() const override { return currentIndex; }
    void setCursorIndex(std::int64_t index) override { currentIndex = index; }
    const RawIndexSet& selectedEntries() const override { return selectedRawIndices; }
    void setSelectedEntries(RawIndexSet rawIndices) override { selectedRawIndices = std::move(rawIndices); }
};

} // namespace tovra
