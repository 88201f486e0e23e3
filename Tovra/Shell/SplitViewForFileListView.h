#pragma once

#include "Tovra/Panes/SplitViews.h"

#include <QSplitterHandle>
#include <array>
#include <memory>

class QMenu;

namespace tovra {

// Divider positions snap to the middle, the thirds and the edges of the split view.
class DividerSnapper {
public:
    // A proposed position closer than this to a snap position takes it.
    static constexpr double snapDistance = 30.0;

    struct Result {
        int position = 0;
        // The divider has just arrived on a snap position (it did not rest on one before).
        bool snapped = false;
    };

    // The position for the divider at that index of a split view that wide; only divider 0 snaps. The snap
    // positions are tried in the order middle, one third, two thirds, start, end.
    Result constrain(int proposed, int width, int dividerIndex = 0);

    // The divider rests on a snap position; so it does when the split view is new.
    bool isPinned() const { return m_pinned; }

private:
    bool m_pinned = true;
};

// The split between the two sides of a main window: its divider snaps while dragged and its right-click
// menu puts it at a share of the width. The divider's position is the width of the first side.
class SplitViewForFileListView final : public Internal::SeparatorSplitter {
public:
    // The shares offered by the divider's menu, in percent.
    static constexpr std::array<int, 5> menuPercentages{25, 33, 50, 66, 75};

    explicit SplitViewForFileListView(std::shared_ptr<const Configuration> configuration,
                                      QWidget* parent = nullptr);

    DividerSnapper& snapper() { return m_snapper; }

    int dividerPosition() const;
    // Puts the divider at the position (as far as the sides' minimum sizes let it).
    void setDividerPosition(int position);
    // Puts the divider at the share of the width, rounded up to the next pixel so that reading the share
    // back gives the same percentage.
    void setDividerPercent(int percent);
    static int positionForPercent(int width, int percent);

    // A right click at that x (the split view's coordinates) opens the menu: within 3 pixels of the
    // divider, with exactly two sides.
    bool opensMenuAt(int x) const;
    // "25%" … "75%"; choosing one sets the divider. Owned by the caller.
    std::unique_ptr<QMenu> makeDividerMenu();

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class SnappingSplitterHandle;

    DividerSnapper m_snapper;
};

// The divider of a SplitViewForFileListView: drags go through the snapper; a right click opens the menu.
class SnappingSplitterHandle final : public QSplitterHandle {
public:
    explicit SnappingSplitterHandle(SplitViewForFileListView* parent);

    // Moves the divider as a drag to that position (the split view's coordinates) would.
    void dragTo(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pick(const QPoint& point) const;

    SplitViewForFileListView* m_view;
    int m_grabOffset = 0;
    bool m_dragging = false;
};

} // namespace tovra
