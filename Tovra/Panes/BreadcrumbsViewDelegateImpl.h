#pragma once

#include "Tovra/Panes/BreadcrumbsView.h"

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tovra {

class PaneContext;

// What the breadcrumbs' delegate needs of its pane. The pane view controller implements it. Main thread only.
class BreadcrumbsPane {
public:
    virtual ~BreadcrumbsPane() = default;
    // The pane as actions see it; null once it has gone.
    virtual std::shared_ptr<PaneContext> paneContext() const = 0;
    // The pane's file list; null while it has none.
    virtual QWidget* listView() const = 0;
};

// Opens a clicked path piece: in the pane itself, which then gives the keyboard back to its list, or in a
// new tab beside the pane's. Holds its pane weakly; once the pane is gone nothing happens.
class BreadcrumbsViewDelegateImpl final : public BreadcrumbsViewDelegate {
public:
    explicit BreadcrumbsViewDelegateImpl(std::weak_ptr<BreadcrumbsPane> pane) : m_pane(std::move(pane)) {}

    void open(const File& folder, const std::optional<std::string>& nameToSelect, bool inNewTab) override;
    std::shared_ptr<PaneContext> paneForEject() override;

private:
    std::weak_ptr<BreadcrumbsPane> m_pane;
};

} // namespace tovra
