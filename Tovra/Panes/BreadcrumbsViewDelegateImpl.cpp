/*
 * Carries a breadcrumb click to the pane's list model or the window's tabs, giving up quietly when
 * a link on the way there is gone.
 */
#include "Tovra/Panes/BreadcrumbsViewDelegateImpl.h"

#include "Tovra/Panes/PaneManagerImpl.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/TabManager.h"
#include "TovraApi/UI/WindowContext.h"

#include <QWidget>

namespace tovra {

void BreadcrumbsViewDelegateImpl::open(const File& folder, const std::optional<std::string>& nameToSelect,
                                       bool inNewTab) {
    // The lock keeps the pane alive until the call ends, even if loading drops its other owners.
    const auto pane = m_pane.lock();
    if (!pane)
        return;
    const auto context = pane->paneContext();
    if (!context)
        return;
    if (inNewTab) {
        const auto window = context->windowContext();
        if (const auto tabs = window ? window->tabs() : nullptr)
            tabs->open(folder, nameToSelect, context);
        // A new tab leaves this pane's folder and keyboard focus as they are.
        return;
    }
    if (const auto model = context->model())
        model->load(folder, nameToSelect);
    // Typing goes to the file list again after the click, and its pane is the active one.
    focusListView(pane->listView(), nullptr);
}

std::shared_ptr<PaneContext> BreadcrumbsViewDelegateImpl::paneForEject() {
    const auto pane = m_pane.lock();
    return pane ? pane->paneContext() : nullptr;
}

} // namespace tovra
