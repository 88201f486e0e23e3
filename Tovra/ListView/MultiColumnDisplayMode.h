#pragma once

#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"

#include <tuple>

namespace tovra {

// Names with icons flowing down one to five columns of equal width. Up and down follow the list order;
// left and right go to the neighbouring column, wrapping to the previous or next row at either side.
class MultiColumnDisplayMode final : public AbstractMultiColumnDisplayMode {
public:
    MultiColumnDisplayMode(PaneState& state, std::shared_ptr<DisplayModeListViewDataProvider> listView,
                           int columnCount, DisplayModeEnvironment environment);

    std::function<std::int64_t(std::int64_t)> indexMover(MoveDirection direction) const override;

    // (column, row, rows per column) of an index of the list; (-1, -1, 0) for any other.
    std::tuple<std::int64_t, std::int64_t, std::int64_t> itemPosition(std::int64_t index) const;

private:
    std::function<std::int64_t(std::int64_t)> m_indexToUp;
    std::function<std::int64_t(std::int64_t)> m_indexToDown;
    std::function<std::int64_t(std::int64_t)> m_indexToLeft;
    std::function<std::int64_t(std::int64_t)> m_indexToRight;
};

} // namespace tovra
