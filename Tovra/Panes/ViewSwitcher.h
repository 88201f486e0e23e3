#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QStackedLayout;

namespace tovra {

// One side of a main window: one item per tab (the pane's id and the pane's root view), in tab order, and
// the view of the current item filling the switcher. Every item's view is a child of the switcher (hidden
// unless current), kept in a stacked layout in step with items().
//
// Writers change items and current() and then call update() when the shown item must change; until then
// the view on screen may be an earlier one. The switcher parents the views but does not own them: a
// removed item's view, and every view left when the switcher is destroyed, is detached (parentless and
// hidden) for its pane to delete.
//
// Being children, hidden items' views are reached by a configuration walk over the window as well as the
// shown one, and are up to date when they are shown.
//
// Indices outside the items where the contract asks for an item stop the process: the application's own
// callers never pass them. Main thread only.
class ViewSwitcher : public QWidget {
public:
    struct Item {
        std::string id;
        QPointer<QWidget> view;
    };

    explicit ViewSwitcher(QWidget* parent = nullptr);
    ~ViewSwitcher() override;

    const std::vector<Item>& items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    // The item shown by update(); −1 only once the last item was removed.
    int current() const { return m_current; }
    // Does not change what is shown until update().
    void setCurrent(int index) { m_current = index; }

    using QWidget::update;
    // Shows the current item's view alone; with no items shows nothing. current() must select an item
    // when there are items.
    void update();

    // index: 0 … count(). Does not change current() or what is shown.
    void insertItem(int index, std::string id, QWidget* view);
    // Replaces the item; shows the new view at once when the index is current(). The index must select an
    // item.
    void replaceItem(int index, std::string id, QWidget* view);
    // False (and nothing changes) when the index is not below count(). When current() is past the new end it
    // becomes the last index and the switcher updates; when it is after the removed item it stays as it is,
    // without update (the caller chooses); otherwise the switcher updates.
    bool removeItem(int index);
    // Replaces every item at once (views no longer among them are detached), sets current() and updates.
    void setItems(std::vector<Item> items, int current);
    // The index of the first item with that id.
    std::optional<int> index(const std::string& id) const;

private:
    void syncLayout();
    void detach(QWidget* view);

    std::vector<Item> m_items;
    int m_current = 0;
    QStackedLayout* m_layout;
};

} // namespace tovra
