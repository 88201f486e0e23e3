/*
 * Saves a list's cursor and selection before its state is recomputed and puts them back
 * afterwards. The light variant remembers raw indices and looks them up among the new display
 * positions. The full variant remembers files, because a reload renumbers the entries, and matches
 * them in one pass over the new rows. Both capture nothing when no folder is loaded, and both fall
 * back to the old cursor position, clamped to the new row count.
 */
#include "Tovra/Panes/PreservedState.h"

#include "TovraApi/UI/ListModel.h"

#include <algorithm>

namespace tovra {

namespace {

// Files by value through their addresses.
struct FileAddressHash {
    // Hashes the file, not the pointer, so a kept file and an equal entry of the reloaded folder
    // land in the same bucket. Must stay consistent with FileAddressEqual.
    std::size_t operator()(const File* file) const { return std::hash<File>()(*file); }
};
struct FileAddressEqual {
    bool operator()(const File* a, const File* b) const { return *a == *b; }
};

// The position kept from before, clamped to the new list; -1 for an empty list.
std::int64_t clampedPosition(const PreservableListState& state, std::int64_t position) {
    // With 5 rows, an old position 7 becomes 4 and 2 stays 2; with no rows, count - 1 is -1, which
    // means no cursor.
    const auto count = static_cast<std::int64_t>(state.displayRawIndices().size());
    return std::min(count - 1, position);
}

} // namespace

LightPreservedState LightPreservedState::capture(const PreservableListState& state, bool keepCursor,
                                                 bool keepSelection) {
    LightPreservedState preserved;
    if (!state.hasLoadedFolder())
        return preserved;
    const std::int64_t cursor = state.cursorIndex();
    const auto rawIndices = state.displayRawIndices();
    // A negative cursor means none, and the upper bound guards the subscript below. In either case
    // both cursor fields stay empty and restore leaves the cursor alone.
    if (keepCursor && cursor >= 0 && cursor < static_cast<std::int64_t>(rawIndices.size())) {
        preserved.currentRawIndex = rawIndices[static_cast<std::size_t>(cursor)];
        preserved.currentIndex = cursor;
    }
    if (keepSelection)
        preserved.selection = state.selectedEntries();
    return preserved;
}

void LightPreservedState::restore(PreservableListState& state) const {
    if (selection)
        state.setSelectedEntries(*selection);
    if (currentRawIndex) {
        // A kept -1 stands for the go-up row, which has no entry to search for.
        if (*currentRawIndex >= 0) {
            const auto rawIndices = state.displayRawIndices();
            // Turns the raw index back into a display position: with rows -1, 4, 2 a kept raw
            // index 2 gives position 2.
            const auto found = std::find(rawIndices.begin(), rawIndices.end(), *currentRawIndex);
            if (found != rawIndices.end())
                state.setCursorIndex(found - rawIndices.begin());
        } else {
            state.setCursorIndex(0);
        }
    }
    // Reached with a negative cursor only if nothing has placed it so far, for example because a
    // filter now hides its entry.
    if (state.cursorIndex() < 0 && currentIndex && *currentIndex >= 0)
        state.setCursorIndex(clampedPosition(state, *currentIndex));
}

FullPreservedState FullPreservedState::capture(const ListModel& model, const PreservableListState& state,
                                               bool keepCursor, bool keepSelection) {
    FullPreservedState preserved;
    if (!state.hasLoadedFolder())
        return preserved;
    const std::int64_t cursor = state.cursorIndex();
    const auto rawIndices = state.displayRawIndices();
    if (keepCursor && cursor >= 0 && cursor < static_cast<std::int64_t>(rawIndices.size())) {
        // The go-up row has no file, so only its position is kept, further down.
        if (const std::int64_t raw = rawIndices[static_cast<std::size_t>(cursor)]; raw >= 0)
            preserved.current = state.entryFile(raw);
        // Skips the selected rows below the cursor: with the cursor at 3 and rows 4 and 5
        // selected, row 6 is kept. If the selected files are gone after the reload, the cursor
        // still has a neighbour to land on.
        std::int64_t position = cursor + 1;
        const std::int64_t count = model.count();
        while (position < count && model.isSelected(position))
            ++position;
        if (position < count) {
            if (const ListModelItem item = model.item(position); item.isFile())
                preserved.next = item.info().file;
        }
        preserved.currentIndex = cursor;
    }
    if (keepSelection) {
        std::vector<File> files;
        files.reserve(state.selectedEntries().size());
        for (const std::int64_t raw : state.selectedEntries()) {
            if (raw >= 0)
                files.push_back(state.entryFile(raw));
        }
        preserved.selection = std::move(files);
    }
    return preserved;
}

void FullPreservedState::restore(PreservableListState& state) const {
    if (!state.hasLoadedFolder() || (!current && !selection))
        return;
    // One hash lookup per row, never a comparison with every kept file. The set points into selection.
    std::unordered_set<const File*, FileAddressHash, FileAddressEqual> selectedFiles;
    if (selection) {
        selectedFiles.reserve(selection->size());
        for (const File& file : *selection)
            selectedFiles.insert(&file);
    }

    std::optional<std::int64_t> cursorPosition;
    std::optional<std::int64_t> nextPosition;
    PreservableListState::RawIndexSet newSelection;
    newSelection.reserve(selectedFiles.size());
    const auto rawIndices = state.displayRawIndices();
    for (std::size_t position = 0; position < rawIndices.size(); ++position) {
        const std::int64_t raw = rawIndices[position];
        if (raw < 0)
            continue;
        const File& file = state.entryFile(raw);
        const auto p = static_cast<std::int64_t>(position);
        // Once the cursor's file is found the neighbour no longer matters; one found earlier is
        // overruled when target is chosen.
        if (!cursorPosition) {
            if (current && *current == file)
                cursorPosition = p;
            else if (next && *next == file)
                nextPosition = p;
        }
        if (!selectedFiles.empty() && selectedFiles.contains(&file))
            newSelection.insert(raw);
    }

    const std::optional<std::int64_t> target = cursorPosition ? cursorPosition : nextPosition;
    // A cursor the model has already placed wins over the kept one; the selection below is
    // restored regardless.
    if (state.cursorIndex() < 0) {
        if (target)
            state.setCursorIndex(*target);
        else if (currentIndex && *currentIndex >= 0)
            state.setCursorIndex(clampedPosition(state, *currentIndex));
    }
    if (!newSelection.empty())
        state.setSelectedEntries(std::move(newSelection));
}

} // namespace tovra
