/*
 * Shows the task queue as a popup list and passes the user's abort, pause and resume requests back
 * to it. Changes arrive through the Listener; rows are matched to the queue by index, and
 * refreshRow copies a task's state into its cell. Requests go the other way, from a button click
 * or a key, through the button's row property, to the task at that index. show() registers the
 * listener before it fills the table, and hiding or destroying the popover removes it.
 */
#include "Tovra/Tasks/AsyncTaskViewController.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Tasks/AsyncOperationCellView.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/KeyPress.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tovra {

namespace {

// Links a cell's buttons to a queue index: refreshRow writes it, the click handlers read it.
const char* const rowProperty = "row";

// Draws the selected row as a rounded rectangle a shade off the list's background; nothing else (the row's
// cell draws its own contents, in its own colours).
class AsyncOperationRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (!(option.state & QStyle::State_Selected))
            return;
        const auto* view = qobject_cast<const QWidget*>(parent());
        const QColor background = option.palette.color(QPalette::Base);
        QColor colour = view && ThemeAppearances::hasDarkAppearance(*view)
                            ? highlightWithLevel(background, 0.2)
                            : shadowWithLevel(background, 0.08);
        if (!colour.isValid())
            colour = Qt::gray;
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect).adjusted(2.5, 2.5, -2.5, -2.5), 5.0, 5.0);
        // The view paints its other rows with the same painter, so the antialiasing hint must not
        // outlive this call.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(path, colour);
        painter->restore();
    }
};

// Both ends are in range, so 0.0 and 1.0 pass while 1.2 does not. NaN fails the comparisons too,
// and a kind other than determinate is rejected before its value is read.
bool inUnitRange(const AsyncTaskProgress& progress) {
    return progress.kind() == AsyncTaskProgress::Kind::determinate && progress.value() >= 0.0 &&
           progress.value() <= 1.0;
}

} // namespace

// Stands between the queue and the widget because listeners are held by shared_ptr while Qt
// deletes the popover. A call that comes after the widget is gone finds a null pointer and does
// nothing.
class AsyncTaskViewController::Listener final : public AsyncTaskListener {
public:
    explicit Listener(AsyncTaskViewController* owner) : m_owner(owner) {}
    void taskChanged(std::int64_t index) override {
        if (m_owner)
            m_owner->taskChanged(index);
    }
    void queueChanged() override {
        if (m_owner)
            m_owner->queueChanged();
    }

private:
    QPointer<AsyncTaskViewController> m_owner;
};

AsyncTaskViewController::AsyncTaskViewController(Services services)
    : QWidget(nullptr, Qt::Popup), m_services(std::move(services)) {
    m_listener = std::make_shared<Listener>(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_table = new QListWidget(this);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setUniformItemSizes(true);
    m_table->setItemDelegate(new AsyncOperationRowDelegate(m_table));
    m_table->setFixedWidth(380);
    // The list has the keyboard focus once the popover is open, so its keys are caught here before
    // it handles them.
    m_table->installEventFilter(this);
    layout->addWidget(m_table);
}

// Covers a popover destroyed while still visible: the base destructor hides the widget when this
// class's hideEvent can no longer run.
AsyncTaskViewController::~AsyncTaskViewController() {
    stopListening();
}

AsyncTaskViewController* AsyncTaskViewController::showPopover(QWidget* view, Services services) {
    auto* popover = new AsyncTaskViewController(std::move(services));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // A popover that was never shown is not closed either, so WA_DeleteOnClose would not free it.
    if (!popover->show(view)) {
        delete popover;
        return nullptr;
    }
    return popover;
}

bool AsyncTaskViewController::show(QWidget* view) {
    if (m_services.queue->count() <= 0)
        return false;
    // A repeated show() must not register the listener twice; after a hide the flag is false again
    // and it is added anew.
    if (!m_listening) {
        m_services.queue->addListener(m_listener);
        m_listening = true;
    }
    ThemeAppearances::applyAppearance(*this, m_services.theme().appearance());
    reloadTable();
    if (m_table->count() > 0)
        m_table->setCurrentRow(0);
    adjustHeight();

    // Above the view, centred on it; below it when there is no room above.
    adjustSize();
    if (view) {
        // For a 200 by 20 view at (100, 50) and a 392 by 212 popover, x is 199 - 196 = 3 and y is
        // 50 - 212 - 4 = -166. On a screen that starts at 0 this is too high, so y becomes 69 + 4
        // = 73.
        const QRect anchor(view->mapToGlobal(QPoint(0, 0)), view->size());
        QPoint at(anchor.center().x() - width() / 2, anchor.top() - height() - 4);
        if (const QScreen* screen = view->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.y() < room.top())
                at.setY(anchor.bottom() + 4);
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp does not allow, when the popover is wider than the screen.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        }
        move(at);
    }
    QWidget::show();
    m_table->setFocus();
    return true;
}

// The cast holds because reloadTable puts no other kind of widget into the list.
AsyncOperationCellView* AsyncTaskViewController::cell(int row) const {
    if (row < 0 || row >= m_table->count())
        return nullptr;
    return static_cast<AsyncOperationCellView*>(m_table->itemWidget(m_table->item(row)));
}

int AsyncTaskViewController::tableHeight() const {
    return m_table->height();
}

// Rows are reused and trimmed from the end, not matched to tasks. When the first of three tasks
// leaves, row 2 is deleted and rows 0 and 1 are refilled with the tasks that were at 1 and 2, so a
// selection on row 0 now means another task.
void AsyncTaskViewController::reloadTable() {
    const int rows = static_cast<int>(std::max<std::int64_t>(m_services.queue->count(), 0));
    // takeItem() hands over ownership of the item, so it must be deleted here.
    while (m_table->count() > rows)
        delete m_table->takeItem(m_table->count() - 1);
    while (m_table->count() < rows) {
        auto* item = new QListWidgetItem(m_table);
        // The width is filled in by adjustHeight, which runs after each reload.
        item->setSizeHint(QSize(0, AsyncOperationCellView::rowHeight));
        auto* cellView = new AsyncOperationCellView;
        connect(cellView->abortButton(), &QToolButton::clicked, this,
                [this, button = cellView->abortButton()] { onAbortClicked(button); });
        connect(cellView->pauseButton(), &QToolButton::clicked, this,
                [this, button = cellView->pauseButton()] { onPauseClicked(button); });
        m_table->setItemWidget(item, cellView);
    }
    for (int row = 0; row < rows; ++row)
        refreshRow(row);
}

void AsyncTaskViewController::refreshRow(int row) {
    auto* view = cell(row);
    // The table can still have rows the queue has already dropped, until the next reload.
    if (!view || row >= m_services.queue->count())
        return;
    const auto context = m_services.queue->at(row)->context();
    // Both name files: one line each, a control character in a name shown as its symbol.
    view->title()->setText(QString::fromStdString(platform::text::visibleName(context->title())));
    view->subtitle()->setText(QString::fromStdString(platform::text::visibleName(context->subtitle())));

    auto& bar = *view->progress();
    const auto& colours = m_services.theme().asyncProgressBar();
    bar.setBorderColor(colours.border);
    bar.setProgressColor(colours.progress);
    bar.setItemProgressColor(colours.itemProgress);
    const auto progress = context->progress();
    if (inUnitRange(progress)) {
        bar.setProgress(progress.value());
        bar.setIndeterminate(false);
    } else {
        // An unknown or out-of-range value ends here, so a progress of 1.2 shows as indeterminate
        // and not as a full bar.
        bar.setIndeterminate(true);
        bar.update();
    }
    const auto item = context->itemProgress();
    bar.setItemProgress(inUnitRange(item) ? item.value() : -1.0);

    const auto phase = context->phase();
    view->abortButton()->setProperty(rowProperty, row);
    view->pauseButton()->setProperty(rowProperty, row);
    AsyncOperationCellView::setImage(*view->pauseButton(), phase == AsyncTaskPhase::paused
                                                               ? QStringLiteral("Async_Resume")
                                                               : QStringLiteral("Async_Pause"));
    switch (phase) {
    case AsyncTaskPhase::pending:
    case AsyncTaskPhase::running:
        if (bar.isIndeterminate() && !bar.isAnimating())
            bar.startAnimation();
        break;
    case AsyncTaskPhase::paused:
    case AsyncTaskPhase::error:
    case AsyncTaskPhase::aborted:
        if (bar.isAnimating()) {
            bar.stopAnimation();
            bar.setShift(0);
            bar.update();
        }
        break;
    }
}

void AsyncTaskViewController::adjustHeight() {
    if (m_table->count() == 0) {
        // With WA_DeleteOnClose, close() defers the deletion, so this object is still valid on
        // return.
        close();
        return;
    }
    // NoFrame makes the frame width zero. Were a row 50 high, 3 rows would need 150 and 10 rows
    // 500, cut to 400; in the second case a 14 pixel scroll bar would leave the rows 380 - 14 =
    // 366 wide.
    const int contents = m_table->count() * AsyncOperationCellView::rowHeight + 2 * m_table->frameWidth();
    m_table->setFixedHeight(std::min(maximumTableHeight, contents));
    // Every row as wide as the list, less the scroll bar once the rows do not fit.
    const int scrollBar = contents > maximumTableHeight
                              ? m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table)
                              : 0;
    const int rowWidth = m_table->width() - 2 * m_table->frameWidth() - scrollBar;
    for (int row = 0; row < m_table->count(); ++row)
        m_table->item(row)->setSizeHint(QSize(rowWidth, AsyncOperationCellView::rowHeight));
    adjustSize();
}

// The keyboard path calls this with the cell's button too, so both ways share these checks. A
// missing or non-numeric property leaves ok false.
void AsyncTaskViewController::onAbortClicked(QAbstractButton* sender) {
    if (!sender)
        return;
    bool ok = false;
    const auto row = sender->property(rowProperty).toLongLong(&ok);
    if (!ok || row < 0 || row >= m_services.queue->count())
        return;
    const auto task = m_services.queue->at(row);
    if (task->context()->phase() != AsyncTaskPhase::aborted)
        m_services.queue->abort(task);
}

void AsyncTaskViewController::onPauseClicked(QAbstractButton* sender) {
    if (!sender)
        return;
    bool ok = false;
    const auto row = sender->property(rowProperty).toLongLong(&ok);
    if (!ok || row < 0 || row >= m_services.queue->count())
        return;
    const auto task = m_services.queue->at(row);
    // A pending task can be paused before it has started; one in error waits for an answer to its
    // question, so the button does nothing.
    switch (task->context()->phase()) {
    case AsyncTaskPhase::paused:
        m_services.queue->resume(task);
        break;
    case AsyncTaskPhase::running:
    case AsyncTaskPhase::pending:
        m_services.queue->pause(task);
        break;
    case AsyncTaskPhase::error:
    case AsyncTaskPhase::aborted:
        break;
    }
}

void AsyncTaskViewController::queueChanged() {
    if (m_services.queue->count() <= 0) {
        close();
        return;
    }
    reloadTable();
    adjustHeight();
}

void AsyncTaskViewController::taskChanged(std::int64_t index) {
    if (index >= 0 && index < m_table->count())
        refreshRow(static_cast<int>(index));
}

// Returning true keeps the key from the list; false lets it through, so the arrow keys still move
// the selection.
bool AsyncTaskViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<const QKeyEvent&>(*event));
    return QWidget::eventFilter(watched, event);
}

bool AsyncTaskViewController::handleKey(const QKeyEvent& event) {
    constexpr auto held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.modifiers() & held)
        return false;
    const auto press = KeyPress::from(event);
    const auto is = [&press](int key) { return press.key == key || press.latinKey == key; };
    const bool abort = is(Qt::Key_A) || is(Qt::Key_D);
    const bool pause = is(Qt::Key_P) || press.key == Qt::Key_Space;
    // Row keys are tried before the popover's own: if A were bound to "core.queue", it would still
    // abort the selected task.
    if (abort || pause) {
        auto* view = cell(m_table->currentRow());
        if (!view || !m_table->currentItem() || !m_table->currentItem()->isSelected())
            return false;
        if (abort)
            onAbortClicked(view->abortButton());
        else
            onPauseClicked(view->pauseButton());
        return true;
    }
    const auto hotkey = Hotkey::fromKeyPress(press);
    const auto actions = m_services.actions ? m_services.actions() : nullptr;
    if (!hotkey || !actions)
        return false;
    const auto showQueue = actions->action("core.queue");
    if (!showQueue)
        return false;
    for (const auto& bound : actions->getHotkeys(*showQueue)) {
        if (bound == *hotkey) {
            close();
            return true;
        }
    }
    return false;
}

void AsyncTaskViewController::hideEvent(QHideEvent* event) {
    // The popover is closing: it stops following the queue.
    stopListening();
    QWidget::hideEvent(event);
}

// Closing calls this from hideEvent and the deletion that follows calls it again; the flag makes
// the second call do nothing.
void AsyncTaskViewController::stopListening() {
    if (!m_listening)
        return;
    m_listening = false;
    m_services.queue->removeListener(m_listener);
}

} // namespace tovra
