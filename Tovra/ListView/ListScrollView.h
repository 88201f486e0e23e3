#pragma once

#include <QAbstractScrollArea>
#include <memory>

namespace tovra {

class ActionRepository;
class ListView;
class PaneContext;

// Scrolls a pane's list view, which is its viewport. The scroll range is the list's content height minus
// the viewport's height; scrolling moves the painted pixels and repaints only the uncovered band.
//
// The area below the rows is the scroll view's own: a left press there only focuses the list, a right
// press opens the shown folder's context menu, and drags and drops there go into the shown folder without
// highlighting a row.
class ListScrollView : public QAbstractScrollArea {
public:
    // The list becomes the viewport; the scroll view owns it.
    explicit ListScrollView(ListView* list, QWidget* parent = nullptr);

    ListView* listView() const { return m_list; }
    std::shared_ptr<PaneContext> paneContext() const { return m_pane.lock(); }
    void setPaneContext(std::weak_ptr<PaneContext> pane) { m_pane = std::move(pane); }
    // Where the folder menu's action is found; without one a right press below the rows opens nothing.
    void setActionRepository(std::shared_ptr<ActionRepository> actions) { m_actions = std::move(actions); }

    // Takes the list's content height and the viewport's height into the scroll range.
    void updateScrollRange();

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool isBelowRows(QPointF viewportPoint) const;
    // A press below the rows; its moves and release stay with the scroll view.
    bool handleOutsidePress(QEvent& event);
    void showFolderMenu();

    ListView* m_list;
    std::weak_ptr<PaneContext> m_pane;
    std::shared_ptr<ActionRepository> m_actions;
    bool m_gestureOutside = false;
};

} // namespace tovra
