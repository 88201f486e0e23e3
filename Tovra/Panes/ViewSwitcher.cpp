#include "Tovra/Panes/ViewSwitcher.h"

#include <QApplication>
#include <QPointer>
#include <QStackedLayout>
#include <algorithm>
#include <cstdlib>

namespace tovra {

namespace {

// Moving the shown view within the stacked layout hides it for a moment, and Qt then hands the keyboard
// focus to the next widget of the window (the other side's list). This gives it back when the widget that
// had it is on screen again.
class FocusKeeper {
public:
    explicit FocusKeeper(QWidget& switcher) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && switcher.isAncestorOf(focus))
            m_focus = focus;
    }
    ~FocusKeeper() {
        if (m_focus && m_focus->isVisible() && QApplication::focusWidget() != m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QPointer<QWidget> m_focus;
};

} // namespace

ViewSwitcher::ViewSwitcher(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
}

ViewSwitcher::~ViewSwitcher() {
    for (const auto& item : m_items)
        detach(item.view);
}

void ViewSwitcher::update() {
    const FocusKeeper focus(*this);
    syncLayout();
    if (m_items.empty()) {
        updateGeometry();
        return;
    }
    if (m_current < 0 || m_current >= count())
        std::abort(); // the writers keep current inside the items
    if (QWidget* view = m_items[static_cast<std::size_t>(m_current)].view)
        m_layout->setCurrentWidget(view);
    updateGeometry();
}

void ViewSwitcher::insertItem(int index, std::string id, QWidget* view) {
    const FocusKeeper focus(*this);
    if (index < 0 || index > count() || !view)
        std::abort();
    m_items.insert(m_items.begin() + index, Item{std::move(id), view});
    syncLayout();
}

void ViewSwitcher::replaceItem(int index, std::string id, QWidget* view) {
    const FocusKeeper focus(*this);
    if (index < 0 || index >= count() || !view)
        std::abort();
    QWidget* old = m_items[static_cast<std::size_t>(index)].view;
    m_items[static_cast<std::size_t>(index)] = Item{std::move(id), view};
    if (old && old != view && old->parentWidget() == this &&
        std::none_of(m_items.begin(), m_items.end(), [old](const Item& item) { return item.view == old; }))
        detach(old);
    syncLayout();
    if (index == m_current)
        update();
}

bool ViewSwitcher::removeItem(int index) {
    const FocusKeeper focus(*this);
    if (index < 0 || index >= count())
        return false;
    QWidget* view = m_items[static_cast<std::size_t>(index)].view;
    m_items.erase(m_items.begin() + index);
    if (view &&
        std::none_of(m_items.begin(), m_items.end(), [view](const Item& item) { return item.view == view; }))
        detach(view);
    syncLayout();
    if (m_current >= count()) {
        m_current = count() - 1;
        update();
    } else if (m_current <= index) {
        update();
    }
    return true;
}

void ViewSwitcher::setItems(std::vector<Item> items, int current) {
    const FocusKeeper focus(*this);
    auto old = std::move(m_items);
    m_items = std::move(items);
    for (const auto& item : old) {
        if (std::none_of(m_items.begin(), m_items.end(),
                         [&item](const Item& kept) { return kept.view == item.view; }))
            detach(item.view);
    }
    m_current = current;
    update();
}

std::optional<int> ViewSwitcher::index(const std::string& id) const {
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&id](const Item& item) { return item.id == id; });
    if (found == m_items.end())
        return std::nullopt;
    return static_cast<int>(found - m_items.begin());
}

// Makes the stacked layout hold exactly the items' views in the items' order. Views can leave the switcher
// behind its back (a pane moved to the other side is re-parented there), so this compares rather than
// mirrors each change.
void ViewSwitcher::syncLayout() {
    for (int i = m_layout->count() - 1; i >= 0; --i) {
        QWidget* widget = m_layout->widget(i);
        if (std::none_of(m_items.begin(), m_items.end(),
                         [widget](const Item& item) { return item.view == widget; }))
            m_layout->removeWidget(widget);
    }
    int position = 0;
    for (const auto& item : m_items) {
        if (!item.view)
            continue;
        if (m_layout->widget(position) != item.view) {
            m_layout->removeWidget(item.view);
            m_layout->insertWidget(position, item.view);
        }
        ++position;
    }
}

void ViewSwitcher::detach(QWidget* view) {
    if (!view || view->parentWidget() != this)
        return;
    m_layout->removeWidget(view);
    view->hide();
    view->setParent(nullptr);
}

} // namespace tovra
