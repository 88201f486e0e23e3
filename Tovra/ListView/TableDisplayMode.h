#pragma once

#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"

namespace tovra {

// The list as one column of rows: icon and name at the left, status icons at the end of the name, and the
// pane's table cells packed against the right edge. Up and down move the cursor; left and right never do.
class TableDisplayMode final : public AbstractMultiColumnDisplayMode {
public:
    TableDisplayMode(PaneState& state, std::shared_ptr<DisplayModeListViewDataProvider> listView,
                     DisplayModeEnvironment environment);

    std::function<std::int64_t(std::int64_t)> indexMover(MoveDirection direction) const override;

protected:
    void drawContent(const Pass& pass, const QRectF& rect, const ItemInfo& info, const QColor& text,
                     const QColor& secondary) override;

private:
    // Draws the row's status icons right-aligned in rect, the first rightmost; the width they used.
    double drawStatusIcons(const Pass& pass, const QRectF& rect, const ItemInfo& info);

    std::function<std::int64_t(std::int64_t)> m_indexToUp;
    std::function<std::int64_t(std::int64_t)> m_indexToDown;
};

} // namespace tovra
