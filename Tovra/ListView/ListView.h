#pragma once

#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/ListView/ListDragDrop.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/Util/Disposable.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace tovra {

class AsyncTaskQueue;
class ListViewDataSource;
class ListViewDelegate;
class PreviewPanel;
struct PreviewItemForPath;

// The file list of a pane. It holds no rows: it reads them from its data source, lets its display mode lay
// them out and draw them, and offers every input event to its delegate before handling it itself.
//
// It is the viewport of a ListScrollView and never taller than it: list coordinates are the widget's plus
// (0, scrollOffset()), converted by toList() and toViewport() only. Every point it hands on (to the
// delegate, the display mode, the drag-and-drop rules) is in list coordinates. Main thread only.
class ListView : public QWidget, public ConfigurationListener {
public:
    // Distance a left-button drag must move, in pixels, before files are dragged.
    static constexpr double dragThreshold = 3.0;

    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    ListViewDataSource* dataSource() const { return m_dataSource.lock().get(); }
    void setDataSource(std::weak_ptr<ListViewDataSource> dataSource);
    std::shared_ptr<ListViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ListViewDelegate> delegate);
    // Runs the check that tells a drop allowing a move whether to move or copy; without a queue such a
    // drop is refused.
    void setTaskQueue(std::shared_ptr<AsyncTaskQueue> queue) { m_taskQueue = std::move(queue); }
    DisplayMode* displayMode() const { return m_displayMode.get(); }
    // Replaces the display mode and its content height.
    void setDisplayMode(std::unique_ptr<DisplayMode> displayMode);
    // What display modes read of this view; answers "nothing" once the view is gone.
    std::shared_ptr<DisplayModeListViewDataProvider> dataProvider() const { return m_dataProvider; }

    // The view has the keyboard focus; focus that leaves for a popup or another window does not count.
    bool isFocused() const { return m_isFocused; }
    // Sets whether the view counts as focused and tells the delegate, as the focus events do: the pane that
    // owns it moves the keyboard to it or away from it, also where no focus events arrive (a window that is
    // not active). A key or a press that reaches the view makes it focused.
    void setFocused(bool focused);
    bool isWindowKey() const;
    std::int64_t dragDropTargetIndex() const { return m_dragDropTargetIndex; }
    bool allowDragDrop() const { return m_allowDragDrop; }
    bool drawsAlternateRows() const { return m_drawAlternateRows; }
    // Set while a context menu for this list is up.
    // Where the current left-button gesture started, in list coordinates.
    std::optional<QPointF> mouseDownLocation() const { return m_mouseDownLocation; }
    bool isDraggingActive() const { return m_isDraggingActive; }

    // The display mode's content height, 0 without one.
    double contentHeight() const;
    // To be called when what the content height depends on changes.
    void invalidateIntrinsicContentSize();
    void setContentHeightChangedHandler(std::function<void()> handler) {
        m_onContentHeightChanged = std::move(handler);
    }
    int scrollOffset() const { return m_scrollOffset; }
    // Set by the scroll view; repaints nothing by itself.
    void setScrollOffset(int offset) { m_scrollOffset = offset; }
    QPointF toList(QPointF viewportPoint) const { return viewportPoint + QPointF(0, m_scrollOffset); }
    QRectF toViewport(const QRectF& listRect) const { return listRect.translated(0, -m_scrollOffset); }

    // Repaints the row and its two neighbours.
    void invalidateItem(std::int64_t index);
    // "behavior.files.dragDrop" and "behavior.table.useAlternateColor".
    void reloadConfiguration() override;

    // Drag and drop, also reached from the scroll view: without a point the drop goes into the folder the
    // list shows and highlights no row.
    std::vector<std::string> dragPaths(QPointF listPoint) const;
    Qt::DropAction draggingEntered(const QMimeData& data, Qt::DropActions mask) const;
    Qt::DropAction updateDropTarget(Qt::DropActions mask, std::optional<QPointF> listPoint);
    void draggingExited();
    bool canAcceptDrop() const;
    // True when a drop was started: copied at once when the mask cannot move, else decided by a task.
    bool performDrop(const QMimeData& data, Qt::DropActions mask, std::optional<QPointF> listPoint);
    // Replaces the way a drag is started (tests, checks): gets the paths and the start point.
    using DragStarter = std::function<void(const std::vector<std::string>& paths, QPointF listPoint)>;
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

    // Control of the shared preview panel: it lists every row; rows of other file systems have no path.
    void beginPreviewPanelControl(PreviewPanel& panel);
    void endPreviewPanelControl(PreviewPanel& panel);
    std::int64_t numberOfPreviewItems() const;
    std::optional<PreviewItemForPath> previewItem(std::int64_t index) const;
    // A key typed into the panel, handled as if typed into the list; false for other events.
    bool handlePreviewKey(const QKeyEvent& event);

    // Paints the row backgrounds of rect (list coordinates) before the rows.
    void paintBackground(QPainter& painter, const QRectF& rect) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The window that became active is a dialog or prompt that takes the keys while this view's window waits.
    bool takesKeysFromWindow(const QWidget* active) const;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Bookkeeping and the offer to the delegate; true when the widget's own handling is to be skipped.
    bool handleInput(InputEvent event);
    bool offer(const InputEvent& event);
    void startDrag(QPointF listPoint);
    void setDragDropTargetIndex(std::int64_t index);

    std::weak_ptr<ListViewDataSource> m_dataSource;
    std::weak_ptr<ListViewDelegate> m_delegate;
    std::shared_ptr<AsyncTaskQueue> m_taskQueue;
    std::unique_ptr<DisplayMode> m_displayMode;
    std::shared_ptr<DisplayModeListViewDataProvider> m_dataProvider;
    // Redraws once an image icon (a colour-tag dot, a plug-in's picture) has been read.
    std::unique_ptr<Disposable> m_imageListener;
    InputEventAdapter m_inputEvents;
    bool m_isFocused = false;
    std::optional<QPointF> m_mouseDownLocation;
    bool m_isDraggingActive = false;
    bool m_allowDragDrop = true;
    bool m_drawAlternateRows = true;
    std::int64_t m_dragDropTargetIndex = -1;
    int m_scrollOffset = 0;
    std::function<void()> m_onContentHeightChanged;
    DragStarter m_dragStarter;
};

} // namespace tovra
