/*
 * Carries out the list's primitive commands on a pane: cursor moves, page moves and selection.
 * perform chooses the command; arrow moves go through moveCursor, which follows the display mode's
 * layout and passes over rows the quick select does not match, while page moves go through
 * movePage, which works with row geometry. Commands that select and move change the selection
 * first, except the page ones: their range depends on the row reached, so selectAndMovePage moves
 * first and toggles afterwards.
 */
#include "Tovra/Panes/BaseListActions.h"

#include "Tovra/Panes/ListDelegateHost.h"
#include "Tovra/Panes/PaneManagerImpl.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneManager.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WindowContext.h"

#include <QWidget>
#include <algorithm>

namespace tovra::baseListActions {

namespace {

using Case = BaseAction::Case;

void changeCurrentPane(ListDelegateHost& pane) {
    // A missing window, second pane or view makes the rest of the chain null, and the command then
    // does nothing.
    const auto window = pane.windowContext();
    const auto panes = window ? window->panes() : nullptr;
    const auto inactive = panes ? panes->inactivePane() : nullptr;
    const auto view = inactive ? inactive->view() : nullptr;
    if (!view)
        return;
    // The list's pane becomes the active one with the focus, also in a window that is not active.
    focusListView(view->listView(), nullptr);
    view->ensureCurrentItemVisible();
}

// Toggles the rows a page move leaves behind: going up the old row and those between it and the new one,
// going down the old row and those before the new one.
void selectAndMovePage(ListDelegateHost& pane, bool down, bool half) {
    auto& model = pane.listModel();
    if (model.isEmpty())
        return;
    // Read before movePage, which changes the current index.
    const auto cur = model.currentIndex();
    const auto target = movePage(pane, down, half);
    if (target < 0)
        return;
    // The end of a range is exclusive. Down from 10 to 14 toggles 10 to 13; up from 14 to 10
    // toggles 11 to 14. The row reached stays as it was, so repeated page moves do not toggle it
    // twice. The comparisons rule out an empty or reversed range when the cursor stayed put or
    // landed on the other side.
    if (down && cur < target)
        model.invertSelection(ostrel::IntRange{cur, target});
    else if (!down && target < cur)
        model.invertSelection(ostrel::IntRange{target + 1, cur + 1});
}

} // namespace

void moveCursor(ListDelegateHost& pane, MoveDirection direction) {
    const DisplayMode* mode = pane.displayMode();
    if (!mode)
        return;
    auto& model = pane.listModel();
    const auto cur = model.currentIndex();
    if (cur < 0)
        return;
    const auto next = mode->indexMover(direction);
    const auto& quickSelect = model.quickSelect();
    std::int64_t found = -1;
    // Follows the mode's own steps until a row matches. With a mover that goes row by row, a
    // cursor on 2 and the next match on 5, it passes 3 and 4 and stops at 5. Coming back to the
    // start or getting a negative index ends the search with nothing found.
    for (auto i = next(cur); i != cur && i >= 0; i = next(i)) {
        // A step may lead past the last row; the test comes before item(i), which would otherwise
        // be asked for a row that does not exist.
        if (i >= model.count())
            break;
        if (quickSelect.matches(model.item(i))) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        model.setCurrentIndex(found);
        pane.redrawItems({cur, found});
        pane.scrollToItem(found);
    } else if (quickSelect.hasMatcher()) {
        // With a matcher set, the field signals that no row matches in this direction. Without
        // one, a move that finds no row has no effect.
        pane.flashQuickSelectField();
    }
}

std::int64_t movePage(ListDelegateHost& pane, bool down, bool half) {
    const DisplayMode* mode = pane.displayMode();
    if (!mode)
        return -1;
    auto& model = pane.listModel();
    const auto cur = model.currentIndex();
    // itemRect needs a real row, so a list without a cursor is left alone.
    if (cur < 0 || cur >= model.count())
        return -1;
    const QRectF row = mode->itemRect(cur);
    const double step = pane.visibleHeight() * (half ? 0.5 : 1.0);
    // Two row heights less than a page keep some rows in common. With rows of 20 stacked from 0
    // and a visible height of 210, row 5 (100 to 120) gives 120 + 210 - 40 = 290, which is row 14;
    // going up from there gives 280 - 210 + 40 = 110, row 5 again. The bounds keep the point
    // inside the frame, so a move near an end gets shorter.
    const double y = down ? std::min(row.bottom() + step - 2 * row.height(), pane.frameHeight() - 1)
                          : std::max(row.top() - step + 2 * row.height(), 0.0);
    const auto index = mode->indexAt(QPointF(0, y));
    // No row at that point: the cursor stays, and -1 tells selectAndMovePage to toggle nothing.
    if (index < 0)
        return -1;
    model.setCurrentIndex(index);
    return index;
}

void perform(ListDelegateHost& pane, BaseAction action) {
    auto& model = pane.listModel();
    const auto cur = model.currentIndex();
    const auto count = model.count();
    const bool nonEmpty = count > 0;
    const bool singleColumn = pane.isSingleColumn();

    switch (action.value()) {
    case Case::moveDown:
        moveCursor(pane, MoveDirection::down);
        break;
    case Case::select:
        model.invertSelectionCurrent();
        break;
    case Case::selectAndMoveDown:
        // Toggled first, because after the move the current row is another one. The toggle also
        // stands when the cursor finds no row to move to.
        model.invertSelectionCurrent();
        moveCursor(pane, MoveDirection::down);
        break;
    case Case::moveUp:
        moveCursor(pane, MoveDirection::up);
        break;
    case Case::selectAndMoveUp:
        model.invertSelectionCurrent();
        moveCursor(pane, MoveDirection::up);
        break;
    case Case::moveLeft:
        // A single column has nothing to its left, so the key goes to the first row; moveRight
        // goes to the last in the same way.
        if (singleColumn)
            return perform(pane, Case::home);
        moveCursor(pane, MoveDirection::left);
        break;
    case Case::selectAndMoveLeft:
        // Returns before the toggle below: selectAndHome toggles the cursor's row itself, and a
        // second toggle would undo the first.
        if (singleColumn)
            return perform(pane, Case::selectAndHome);
        model.invertSelectionCurrent();
        moveCursor(pane, MoveDirection::left);
        break;
    case Case::moveRight:
        if (singleColumn)
            return perform(pane, Case::end);
        moveCursor(pane, MoveDirection::right);
        break;
    case Case::selectAndMoveRight:
        if (singleColumn)
            return perform(pane, Case::selectAndEnd);
        model.invertSelectionCurrent();
        moveCursor(pane, MoveDirection::right);
        break;
    case Case::selectAllBefore:
        if (!nonEmpty)
            break;
        // The cursor's row is included: on row 3 this selects 0 to 3. Without a cursor, -1 gives
        // the empty range from 0 to 0, and the cursor still goes to the first row.
        model.select(ostrel::IntRange{0, cur + 1});
        model.setCurrentIndex(0);
        pane.ensureCurrentItemVisible();
        break;
    case Case::selectAllAfter:
        // Without a cursor there is no "after": selecting from -1 would reach outside the list.
        if (!nonEmpty || cur < 0)
            break;
        model.select(ostrel::IntRange{cur, count});
        model.setCurrentIndex(count - 1);
        pane.ensureCurrentItemVisible();
        break;
    case Case::changeCurrentPane:
        changeCurrentPane(pane);
        break;
    case Case::home:
        if (nonEmpty)
            model.setCurrentIndex(0);
        break;
    case Case::selectAndHome:
        if (!nonEmpty)
            break;
        // Unlike a page move, this also toggles the row it lands on: from row 4, rows 0 to 4. On
        // the first row, or without a cursor, nothing is toggled.
        if (cur >= 1)
            model.invertSelection(ostrel::IntRange{0, cur + 1});
        model.setCurrentIndex(0);
        break;
    case Case::end:
        // In an empty list count - 1 would be -1, which is no row.
        if (nonEmpty)
            model.setCurrentIndex(count - 1);
        break;
    case Case::selectAndEnd:
        // A cursor of -1 would pass the comparison below and start the range outside the list.
        if (!nonEmpty || cur < 0)
            break;
        // From row 7 of 10 this toggles 7 to 9; on the last row nothing is toggled.
        if (cur < count - 1)
            model.invertSelection(ostrel::IntRange{cur, count});
        model.setCurrentIndex(count - 1);
        break;
    case Case::pageUp:
        // The two flags are down and half, in this order, here and in the page commands that
        // follow.
        movePage(pane, false, false);
        break;
    case Case::selectAndPageUp:
        selectAndMovePage(pane, false, false);
        break;
    case Case::pageDown:
        movePage(pane, true, false);
        break;
    case Case::selectAndPageDown:
        selectAndMovePage(pane, true, false);
        break;
    case Case::halfPageUp:
        movePage(pane, false, true);
        break;
    case Case::selectAndHalfPageUp:
        selectAndMovePage(pane, false, true);
        break;
    case Case::halfPageDown:
        movePage(pane, true, true);
        break;
    case Case::selectAndHalfPageDown:
        selectAndMovePage(pane, true, true);
        break;
    }
}

} // namespace tovra::baseListActions
