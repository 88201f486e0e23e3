#pragma once

#include "Tovra/ListView/ListViewItem.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tovra {

class PaneContext;

// The rows a list view shows. Callers check that an index is in 0 ..< count() before item() and
// isSelected().
class ListViewDataSource {
public:
    virtual ~ListViewDataSource() = default;

    // The folder the list shows, as a go-up-shaped item; none when there is none.
    virtual std::optional<ListViewItem> folderItem() const = 0;
    virtual std::int64_t count() const = 0;
    virtual ListViewItem item(std::int64_t index) const = 0;
    // The cursor row, -1 for none.
    virtual std::int64_t currentIndex() const = 0;
    virtual bool isSelected(std::int64_t index) const = 0;
};

// The rows of a pane's list model, read at each call. Once the pane is gone it answers as an empty list.
class PaneListViewDataSource final : public ListViewDataSource {
public:
    explicit PaneListViewDataSource(std::weak_ptr<PaneContext> pane) : m_pane(std::move(pane)) {}

    std::optional<ListViewItem> folderItem() const override;
    std::int64_t count() const override;
    ListViewItem item(std::int64_t index) const override;
    std::int64_t currentIndex() const override;
    bool isSelected(std::int64_t index) const override;

private:
    std::weak_ptr<PaneContext> m_pane;
};

} // namespace tovra
