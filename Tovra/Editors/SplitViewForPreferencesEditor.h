#pragma once

#include <QSplitter>

namespace tovra {

// Where a dragged divider goes: to the middle of width when the proposed position is less than 30 pixels
// from it (the divider is then pinned there), else where proposed.
struct DividerSnap {
    double position;
    bool pinned;
    bool operator==(const DividerSnap&) const = default;
};
DividerSnap snapDivider(double width, double proposed);

// The preferences window's two sides, whose divider snaps to the middle while dragged.
class SplitViewForPreferencesEditor final : public QSplitter {
public:
    explicit SplitViewForPreferencesEditor(QWidget* parent = nullptr);

    // Whether the divider is held at the middle; true until a drag leaves the middle.
    bool isPinned() const { return m_pinned; }
    // The first divider dragged to proposed: moved where snapDivider says.
    void dragDivider(int proposed);

protected:
    QSplitterHandle* createHandle() override;

private:
    bool m_pinned = true;
};

} // namespace tovra
