/*
 * Computes where the cursor lands for each arrow key when the list fills columns from top to
 * bottom. The constructor builds four index functions and indexMover() hands them out; they read
 * the item count and the rows per column at each call, so they follow changes of both. An index
 * maps to column index / rows and row index % rows, and -1 means no move.
 */
#include "Tovra/ListView/MultiColumnDisplayMode.h"

#include "Tovra/ListView/PaneState.h"
#include "TovraApi/UI/MutableListModel.h"

#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// The number of columns that hold items: ⌈count ÷ rows⌉, computed in single precision.
std::int64_t filledColumns(std::int64_t count, std::int64_t rows) {
    return static_cast<std::int64_t>(std::ceil(static_cast<float>(count) / static_cast<float>(rows)));
}

} // namespace

MultiColumnDisplayMode::MultiColumnDisplayMode(PaneState& state,
                                               std::shared_ptr<DisplayModeListViewDataProvider> listView,
                                               int columnCount, DisplayModeEnvironment environment)
    : AbstractMultiColumnDisplayMode(state, std::move(listView), columnCount, std::move(environment)) {
    // The functions hold only a weak reference, so a copy that outlives the display mode answers
    // -1 instead of reaching into a destroyed object.
    const auto self = weakSelf();
    m_indexToUp = [self](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        if (index > 0)
            return index - 1;
        // In an empty list count() - 1 is -1 too, so wrapping needs no extra check here.
        return (*mode)->circularScroll() ? (*mode)->state().model().count() - 1 : -1;
    };
    m_indexToDown = [self](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        if (index >= (*mode)->state().model().count() - 1)
            return (*mode)->circularScroll() ? 0 : -1;
        return index + 1;
    };
    m_indexToLeft = [self, columns = std::int64_t{columnCount}](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        const std::int64_t count = (*mode)->state().model().count();
        if (index < 0 || index >= count)
            return -1;
        const std::int64_t rows = (*mode)->rowsPerColumn();
        if (rows < 1)
            return -1;
        const std::int64_t column = index / rows;
        const std::int64_t row = index % rows;
        if (column > 0)
            return (column - 1) * rows + row;
        if (row == 0)
            return (*mode)->circularScroll() ? count - 1 : -1;
        // The end of the previous row: the rightmost column that has it.
        std::int64_t candidate = row - 1;
        // With 10 items, 4 rows and 3 columns, left from index 2 looks for row 1: k = 3 gives 13,
        // past the end, and k = 2 gives 9, which is taken. With a single filled column nothing
        // fits and the candidate row - 1 stays, so left then acts like up.
        for (std::int64_t k = std::min(filledColumns(count, rows), columns); k > 0; --k) {
            if (const std::int64_t tried = k * rows + (row - 1); tried >= 0 && tried < count) {
                candidate = tried;
                break;
            }
        }
        return candidate < count ? candidate : -1;
    };
    m_indexToRight = [self, columns = std::int64_t{columnCount}](std::int64_t index) -> std::int64_t {
        const auto mode = self.lock();
        if (!mode)
            return -1;
        const auto* multiColumn = static_cast<const MultiColumnDisplayMode*>(*mode);
        const auto [column, row, rows] = multiColumn->itemPosition(index);
        if (column < 0 || row < 0 || rows < 1)
            return -1;
        const std::int64_t count = multiColumn->state().model().count();
        // The last item of a full last column has no next row. Without this test, index 7 of 8
        // items in 4 rows would go on to row + 1 = 4, the top of the second column.
        if (index == count - 1 && count % rows == 0)
            return multiColumn->circularScroll() ? 0 : -1;
        const std::int64_t lastColumn = std::min(filledColumns(count, rows), columns) - 1;
        // The column to the right may be too short: with 10 items in 4 rows, index 6 would lead to
        // 10, which does not exist, so the move falls through to index 3.
        if (column != lastColumn) {
            if (const std::int64_t next = (column + 1) * rows + row; next < count)
                return next;
        }
        // The next row, counted in the first column.
        return row + 1 < count ? row + 1 : -1;
    };
}

std::function<std::int64_t(std::int64_t)> MultiColumnDisplayMode::indexMover(MoveDirection direction) const {
    switch (direction) {
    case MoveDirection::up:
        return m_indexToUp;
    case MoveDirection::right:
        return m_indexToRight;
    case MoveDirection::down:
        return m_indexToDown;
    case MoveDirection::left:
        break;
    }
    return m_indexToLeft;
}

std::tuple<std::int64_t, std::int64_t, std::int64_t>
MultiColumnDisplayMode::itemPosition(std::int64_t index) const {
    const std::int64_t count = state().model().count();
    const std::int64_t rows = rowsPerColumn();
    // Testing rows here also keeps the division below from dividing by zero.
    if (index < 0 || index >= count || rows < 1)
        return {-1, -1, 0};
    return {index / rows, index % rows, rows};
}

} // namespace tovra
