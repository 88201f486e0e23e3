#pragma once

#include <QRectF>
#include <cstdint>
#include <optional>

class QWidget;

namespace tovra {

class StatusTextManager;

// The widgets of one pane and what the pane does with them: the file list, its scrolling, the status line
// and the theme. Main thread only.
class PaneViewController {
public:
    virtual ~PaneViewController() = default;

    // The widget that holds the whole pane.
    virtual QWidget* containerView() const = 0;
    // The file list; it sits inside a QAbstractScrollArea.
    virtual QWidget* listView() const = 0;
    // Scrolls the least distance that shows the row at index completely.
    virtual void scrollToItem(std::int64_t index) = 0;
    // The row's rectangle in the list view as the display mode places it; none for a negative index or
    // one not below the row count.
    virtual std::optional<QRectF> itemRect(std::int64_t index) const = 0;
    // The pane's status line.
    virtual StatusTextManager& statusBar() = 0;
    // Re-applies the theme's colours and fonts to the pane's widgets.
    virtual void applyTheme() = 0;
};

} // namespace tovra
