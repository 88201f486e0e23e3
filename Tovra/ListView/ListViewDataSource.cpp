/*
 * Answers a list view's questions about its rows by asking the pane's model afresh each time, so
 * no row is cached here. Each method goes through modelOf(), which turns the weak pane reference
 * into a model, and falls back to an empty answer when there is none.
 */
#include "Tovra/ListView/ListViewDataSource.h"

#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

namespace {

// The returned shared pointer keeps the model alive for the whole call, even if the pane is
// released meanwhile.
std::shared_ptr<MutableListModel> modelOf(const std::weak_ptr<PaneContext>& pane) {
    const auto strong = pane.lock();
    return strong ? strong->model() : nullptr;
}

} // namespace

std::optional<ListViewItem> PaneListViewDataSource::folderItem() const {
    const auto model = modelOf(m_pane);
    if (!model)
        return std::nullopt;
    auto info = model->folderInfo();
    if (!info)
        return std::nullopt;
    return ListViewItem::from(ListModelItem::up(std::move(*info)));
}

std::int64_t PaneListViewDataSource::count() const {
    const auto model = modelOf(m_pane);
    return model ? model->count() : 0;
}

ListViewItem PaneListViewDataSource::item(std::int64_t index) const {
    const auto model = modelOf(m_pane);
    return model ? ListViewItem::from(model->item(index)) : ListViewItem();
}

std::int64_t PaneListViewDataSource::currentIndex() const {
    const auto model = modelOf(m_pane);
    return model ? model->currentIndex() : -1;
}

bool PaneListViewDataSource::isSelected(std::int64_t index) const {
    const auto model = modelOf(m_pane);
    return model && model->isSelected(index);
}

} // namespace tovra
