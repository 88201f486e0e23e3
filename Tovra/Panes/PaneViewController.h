#pragma once

#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QRectF>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace tovra {

class DisplayModeFactory;
class StatusTextManager;
class ListOrdering;

// The widgets of one pane and what the pane does with them: the file list, its scrolling, the status line
// and the theme. Main thread only; reloadConfiguration re-applies the theme's colours and fonts and the
// configured settings of the pane's widgets.
class PaneViewController : public ConfigurationListener {
public:
    // The widget that holds the whole pane.
    virtual QWidget* containerView() const = 0;
    // The file list; it sits inside a QAbstractScrollArea.
    virtual QWidget* listView() const = 0;
    // Scrolls the least distance that shows the row at index completely.
    virtual void scrollToItem(std::int64_t index) = 0;
    // The row's rectangle in the list view as the display mode places it; none for a negative index or
    // one not below the row count.
    virtual std::optional<QRectF> itemRect(std::int64_t index) const = 0;
    // Pops menu up 10 pixels right of and below the top-left corner of the list's scroll view.
    virtual void showMenu(QMenu* menu) = 0;
    // The pane's status line.
    virtual StatusTextManager& statusBar() = 0;

    // The list follows a change of its model: the quick-select text, the breadcrumbs and content height
    // when the items changed, the scroll position (to the top, to the cursor row) and a redraw.
    virtual void modelChanged(bool itemsChanged, bool currentIndexChanged, bool resetScroll) = 0;
    // Redraws the rows at those indices; indices outside the list are skipped.
    virtual void redrawItems(const std::vector<std::int64_t>& indices) = 0;
    // Redraws the whole visible list.
    virtual void redrawList() = 0;
    // Shows the model's quick-select query in the status line, unless a progress is shown.
    virtual void updateQuickSelectIndicator() = 0;
    // Shows briefly that quick select matches nothing.
    virtual void flashQuickSelectField() = 0;
    // Shows the progress bar with its indeterminate animation, or hides it.
    virtual void showProgress(bool shown) = 0;
    // The table header shows the list's ordering.
    virtual void setHeaderOrdering(const ListOrdering& ordering) = 0;
    // Stores factory in the pane state and rebuilds the list's display mode with it.
    virtual void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) = 0;
};

} // namespace tovra
