#include "Tovra/ListView/ListView.h"

#include "Tovra/Config/FilesConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/ListView/IconPixmapCache.h"
#include "Tovra/ListView/ListViewDataSource.h"
#include "Tovra/ListView/ListViewDelegate.h"
#include "Tovra/ListView/PrepareDragDropTask.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/ListView/RowBands.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileInfoFields.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Theme/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

namespace tovra {

namespace {

class ListViewDataProvider final : public DisplayModeListViewDataProvider {
public:
    explicit ListViewDataProvider(ListView* view) : m_view(view) {}

    bool isWindowKey() const override { return m_view && m_view->isWindowKey(); }
    QSizeF viewportSize() const override { return m_view ? QSizeF(m_view->size()) : QSizeF(); }
    bool isFocused() const override { return m_view && m_view->isFocused(); }
    std::int64_t dragDropTargetIndex() const override { return m_view ? m_view->dragDropTargetIndex() : -1; }

private:
    QPointer<ListView> m_view;
};

// The key press that follows a shortcut override the list took is eaten wherever it arrives: the binding may
// have moved the focus to another list (Tab) or another widget (the terminal), where it must not act again.
// Armed only from the override to the next key press, as an event filter of the application.
class SwallowedKeyPress final : public QObject {
public:
    static SwallowedKeyPress& instance() {
        static QPointer<SwallowedKeyPress> filter;
        if (!filter)
            filter = new SwallowedKeyPress(QCoreApplication::instance()); // goes with the application
        return *filter;
    }

    void arm(const QKeyEvent& key) {
        m_key = std::pair(key.key(), key.modifiers());
        QCoreApplication::instance()->installEventFilter(this);
    }
    void disarm() {
        m_key.reset();
        QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool same = m_key && m_key->first == key.key() && m_key->second == key.modifiers();
        disarm();
        if (same) {
            // The application's other filters still see the press, with no widget to act on it: a menu
            // bar that saw Alt go down must learn that it was a chord, or its release opens the menus.
            QCoreApplication::sendEvent(this, event);
            event->accept();
        }
        return same;
    }

private:
    using QObject::QObject;
    std::optional<std::pair<int, Qt::KeyboardModifiers>> m_key;
};

std::shared_ptr<Configuration> currentConfiguration() {
    return Internal::isGlobalContextSet() ? globalContext()->configuration() : nullptr;
}

} // namespace

ListView::ListView(QWidget* parent)
    : QWidget(parent), m_dataProvider(std::make_shared<ListViewDataProvider>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // A resize repaints only what it uncovers; layouts that reflow ask for more themselves.
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Image icons are read in the background and draw nothing until then.
    m_imageListener = IconPixmapCache::shared().addImageListener([this] { update(); });
}

ListView::~ListView() = default;

void ListView::setDataSource(std::weak_ptr<ListViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    update();
}

void ListView::setDelegate(std::weak_ptr<ListViewDelegate> delegate) {
    m_delegate = std::move(delegate);
}

void ListView::setDisplayMode(std::unique_ptr<DisplayMode> displayMode) {
    m_displayMode = std::move(displayMode);
    invalidateIntrinsicContentSize();
    update();
}

bool ListView::isWindowKey() const {
    return window()->isActiveWindow();
}

double ListView::contentHeight() const {
    return m_displayMode ? m_displayMode->contentHeight() : 0.0;
}

void ListView::invalidateIntrinsicContentSize() {
    if (m_onContentHeightChanged)
        m_onContentHeightChanged();
}

void ListView::invalidateItem(std::int64_t index) {
    const auto source = m_dataSource.lock();
    if (!source || index < 0 || index >= source->count() || !m_displayMode)
        return;
    const QRectF row = m_displayMode->itemRect(index);
    const double top = std::max(0.0, row.top() - row.height());
    update(toViewport(QRectF(0, top, width(), 3 * row.height())).toAlignedRect());
}

void ListView::reloadConfiguration() {
    if (const auto configuration = currentConfiguration()) {
        m_allowDragDrop = configuration->get(FilesConfiguration::dragDrop());
        m_drawAlternateRows = configuration->get(TableConfiguration::useAlternateColor());
    }
    invalidateIntrinsicContentSize();
    update();
}

// --- Drawing

void ListView::paintBackground(QPainter& painter, const QRectF& rect) const {
    const auto configuration = currentConfiguration();
    const QColor normal = configuration ? configuration->theme().files().backgroundNormal : QColor(Qt::white);
    const std::optional<double> rowHeight = m_displayMode ? m_displayMode->itemHeight() : std::nullopt;
    if (!m_drawAlternateRows || !rowHeight || !configuration) {
        painter.fillRect(rect, normal);
        return;
    }
    const QColor alternate = configuration->theme().files().backgroundAlternate;
    for (const RowBands::Band& band : RowBands(*rowHeight).bands(rect.top(), rect.bottom()))
        painter.fillRect(QRectF(rect.left(), band.top, rect.width(), band.height),
                         band.alternate ? alternate : normal);
}

void ListView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF dirty = QRectF(event->rect()).translated(0, m_scrollOffset);
    const QRectF rect(0, std::floor(dirty.top()), width(), std::ceil(dirty.height()));
    painter.translate(0, -m_scrollOffset);
    if (!m_displayMode) {
        painter.fillRect(rect, Qt::white);
        return;
    }
    painter.save();
    paintBackground(painter, rect);
    painter.restore();
    m_displayMode->draw(painter, rect);
}

void ListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_displayMode && m_displayMode->hasMultipleColumns())
        update();
    if (const auto delegate = m_delegate.lock())
        delegate->frameChanged();
}

void ListView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (const auto delegate = m_delegate.lock())
        delegate->frameChanged();
}

// --- Focus

void ListView::setFocused(bool focused) {
    if (m_isFocused == focused)
        return;
    m_isFocused = focused;
    update();
    if (const auto delegate = m_delegate.lock())
        delegate->focusChanged(focused);
}

void ListView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    setFocused(true);
}

void ListView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A popup or another window takes the keyboard only for a while: the list stays the focused view. A
    // pop-up menu, a dialog or a prompt that takes the keys ends what was typed into the list all the same.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        if (event->reason() == Qt::PopupFocusReason || takesKeysFromWindow(QApplication::activeWindow()))
            if (const auto delegate = m_delegate.lock())
                delegate->keysTaken();
        return;
    }
    setFocused(false);
}

bool ListView::takesKeysFromWindow(const QWidget* active) const {
    if (!active || active == window())
        return false;
    // An alert or a sheet, or a prompt of this window (the search bar); not the preview panel, which hands
    // its keys to the list, nor another main window.
    const QWidget* owner = active->parentWidget();
    return qobject_cast<const QDialog*>(active) || (owner && owner->window() == window());
}

// --- Input

bool ListView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // A key the delegate takes here fires no menu shortcut; its key press is then not offered again.
        auto& key = static_cast<QKeyEvent&>(*event);
        // A new key: a press that never followed an earlier override is not waited for any longer.
        SwallowedKeyPress::instance().disarm();
        const auto delegate = m_delegate.lock();
        const InputEvent input = InputEvent::fromKey(key);
        // Modifier keys are flagsChanged and come with their key press.
        if (hasFocus() && delegate && input.kind == InputEventKind::keyDown && delegate->keyDown(input)) {
            SwallowedKeyPress::instance().arm(key);
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    auto input = m_inputEvents.translate(*event);
    if (!input)
        return QWidget::event(event);
    if (input->isMouseEvent() && input->kind != InputEventKind::mouseExited)
        input->position = toList(input->position);
    if (handleInput(*input)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ListView::offer(const InputEvent& event) {
    const auto delegate = m_delegate.lock();
    return delegate && dispatch(*delegate, event);
}

bool ListView::handleInput(InputEvent event) {
    const bool middle = event.button == MouseButton::middle;
    // Keys and presses reach the window's focus widget even where the window got no focus event (no window
    // manager activated it): the view they reach is the focused one, so its pane is the active one.
    switch (event.kind) {
    case InputEventKind::keyDown:
    case InputEventKind::mouseDown:
    case InputEventKind::rightMouseDown:
    case InputEventKind::otherMouseDown:
        setFocused(true);
        break;
    default:
        break;
    }
    switch (event.kind) {
    case InputEventKind::mouseDown:
        m_isDraggingActive = false;
        if (event.clickCount == 1)
            m_mouseDownLocation = event.position;
        return offer(event);
    case InputEventKind::mouseUp:
    case InputEventKind::rightMouseUp:
        m_mouseDownLocation.reset();
        m_isDraggingActive = false;
        return offer(event);
    case InputEventKind::mouseDragged: {
        if (m_allowDragDrop && !m_isDraggingActive && m_mouseDownLocation) {
            const QPointF moved = event.position - *m_mouseDownLocation;
            if (std::hypot(moved.x(), moved.y()) >= dragThreshold) {
                m_isDraggingActive = true;
                // The rows under the press are dragged: by the time the pointer has moved far enough it may
                // be over the next row.
                startDrag(*m_mouseDownLocation);
            }
        }
        if (m_isDraggingActive)
            return false;
        return offer(event);
    }
    case InputEventKind::rightMouseDown:
        m_isDraggingActive = false;
        setFocus(Qt::MouseFocusReason);
        return offer(event);
    case InputEventKind::otherMouseDown:
        m_mouseDownLocation.reset();
        m_isDraggingActive = false;
        return middle && offer(event);
    case InputEventKind::otherMouseUp:
        return middle && offer(event);
    case InputEventKind::otherMouseDragged:
        return !m_isDraggingActive && middle && offer(event);
    case InputEventKind::mouseMoved:
    case InputEventKind::flagsChanged:
        offer(event);
        return false;
    case InputEventKind::rightMouseDragged:
    case InputEventKind::mouseEntered:
    case InputEventKind::mouseExited:
    case InputEventKind::keyDown:
    case InputEventKind::keyUp:
        return offer(event);
    }
    return false;
}

// --- Dragging out

std::vector<std::string> ListView::dragPaths(QPointF listPoint) const {
    return listDragDrop::dragPaths(dataSource(), m_displayMode.get(), listPoint);
}

void ListView::startDrag(QPointF listPoint) {
    const std::vector<std::string> paths = dragPaths(listPoint);
    if (paths.empty())
        return;
    if (m_dragStarter) {
        m_dragStarter(paths, listPoint);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(listDragDrop::mimeDataForPaths(paths).release());
    const QIcon icon = QFileIconProvider().icon(QFileInfo(QString::fromStdString(paths.front())));
    drag->setPixmap(icon.pixmap(32, 32));
    drag->setHotSpot(QPoint(16, 16));
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// --- Dropping in

Qt::DropAction ListView::draggingEntered(const QMimeData& data, Qt::DropActions mask) const {
    return listDragDrop::offersFiles(data) ? listDragDrop::dragOperation(mask) : Qt::IgnoreAction;
}

void ListView::setDragDropTargetIndex(std::int64_t index) {
    const std::int64_t old = std::exchange(m_dragDropTargetIndex, index);
    if (old == index)
        return;
    if (old >= 0)
        invalidateItem(old);
    if (index >= 0)
        invalidateItem(index);
}

Qt::DropAction ListView::updateDropTarget(Qt::DropActions mask, std::optional<QPointF> listPoint) {
    const auto source = m_dataSource.lock();
    if (!source || !m_displayMode)
        return Qt::IgnoreAction;
    std::int64_t target = -1;
    if (listPoint) {
        const std::int64_t index = m_displayMode->indexAt(*listPoint);
        if (index >= 0 && index < source->count() && source->item(index).isLocalFolder())
            target = index;
    }
    setDragDropTargetIndex(target);
    return listDragDrop::dragOperation(mask);
}

void ListView::draggingExited() {
    setDragDropTargetIndex(-1);
}

bool ListView::canAcceptDrop() const {
    return listDragDrop::canAcceptDrop(dataSource());
}

bool ListView::performDrop(const QMimeData& data, Qt::DropActions mask, std::optional<QPointF> listPoint) {
    setDragDropTargetIndex(-1);
    if (!(mask & (Qt::CopyAction | Qt::MoveAction)))
        return false;
    const auto target = listDragDrop::dropTarget(dataSource(), m_displayMode.get(), listPoint);
    if (!target)
        return false;
    std::vector<File> files = listDragDrop::filesToDrop(listDragDrop::draggedFiles(data), *target);
    if (files.empty())
        return false;
    if (!(mask & Qt::MoveAction)) {
        if (const auto delegate = m_delegate.lock())
            delegate->drop(files, *target, CopyMode::copy);
        return true;
    }
    if (!m_taskQueue)
        return false;
    PrepareDragDropTask::DropState state{files, *target};
    m_taskQueue->submit(
        PrepareDragDropTask{}, std::move(state), {AsyncTaskRunOption::runImmediately()},
        [view = QPointer<ListView>(this), files, target = *target](std::optional<CopyMode> mode) {
            if (!mode || !view)
                return;
            if (const auto delegate = view->delegate())
                delegate->drop(files, target, *mode);
        });
    return true;
}

void ListView::dragEnterEvent(QDragEnterEvent* event) {
    const Qt::DropAction action = draggingEntered(
        *event->mimeData(), listDragDrop::effectiveMask(event->possibleActions(), event->modifiers()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ListView::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction action = updateDropTarget(
        listDragDrop::effectiveMask(event->possibleActions(), event->modifiers()), toList(event->position()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ListView::dragLeaveEvent(QDragLeaveEvent* event) {
    draggingExited();
    event->accept();
}

void ListView::dropEvent(QDropEvent* event) {
    if (!canAcceptDrop()) {
        draggingExited();
        event->ignore();
        return;
    }
    const bool dropped = performDrop(
        *event->mimeData(), listDragDrop::effectiveMask(event->possibleActions(), event->modifiers()),
        toList(event->position()));
    if (!dropped) {
        event->ignore();
        return;
    }
    // Whether the files move is decided later; the source must not delete anything on our word.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// --- Preview

void ListView::beginPreviewPanelControl(PreviewPanel& panel) {
    const auto source = m_dataSource.lock();
    if (!source) {
        panel.setCurrentIndex(-1);
        return;
    }
    const std::int64_t current = source->currentIndex();
    if (current >= 0 && current != panel.currentIndex())
        panel.setCurrentIndex(current);
}

void ListView::endPreviewPanelControl(PreviewPanel&) {}

std::int64_t ListView::numberOfPreviewItems() const {
    const auto source = m_dataSource.lock();
    return source ? source->count() : 0;
}

std::optional<PreviewItemForPath> ListView::previewItem(std::int64_t index) const {
    const auto source = m_dataSource.lock();
    if (!source || index < 0 || index >= source->count())
        return std::nullopt;
    return PreviewItemForPath{source->item(index).localPath()};
}

bool ListView::handlePreviewKey(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.nativeScanCode(),
                   event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(),
                   event.count());
    QApplication::sendEvent(this, &copy);
    return true;
}

} // namespace tovra
