#pragma once

#include "TovraApi/Tasks/AsyncTaskListener.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QListWidget;

namespace tovra {

class ActionRepository;
class AsyncOperationCellView;
class AsyncTaskQueue;
class Theme;

// The task-queue popover: a popup above a window's task progress bar with one row per task of the queue,
// in queue order. It follows the queue as a listener from showing until it closes, closes by itself when
// the queue becomes empty, and closes on a click outside and on the key bound to "core.queue".
//
// Keys on the selected row, only without Shift, Ctrl, Alt or Super: A or D abort its task, P or Space pause
// or resume it. The first row is selected when the popover opens. Main thread only.
class AsyncTaskViewController final : public QWidget {
public:
    static constexpr int maximumTableHeight = 400;

    // What the popover shows and reads, given by the window that opens it; the queue and the theme are
    // required.
    struct Services {
        // The application's task queue.
        std::shared_ptr<AsyncTaskQueue> queue;
        // The configuration's theme.
        std::function<const Theme&()> theme;
        // The application's action repository (the keys of "core.queue"); may be empty.
        std::function<std::shared_ptr<ActionRepository>()> actions;
    };

    explicit AsyncTaskViewController(Services services);
    ~AsyncTaskViewController() override;

    // Creates a popover and shows it next to the view, preferring its upper edge; nothing (and null) when
    // the queue is empty. The popover deletes itself once closed.
    static AsyncTaskViewController* showPopover(QWidget* view, Services services);

    // Shows this popover next to the view; false when the queue is empty.
    bool show(QWidget* view);

    // The row's cell, or null for a row outside the queue.
    AsyncOperationCellView* cell(int row) const;
    int tableHeight() const;
    QListWidget* table() const { return m_table; }

    // The buttons' actions: the button's "row" property names the task; one outside the queue does nothing.
    void onAbortClicked(QAbstractButton* sender);
    void onPauseClicked(QAbstractButton* sender);

    void queueChanged();
    void taskChanged(std::int64_t index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Listener;

    void reloadTable();
    void refreshRow(int row);
    void adjustHeight();
    bool handleKey(const QKeyEvent& event);
    void stopListening();

    Services m_services;
    QListWidget* m_table;
    std::shared_ptr<Listener> m_listener;
    bool m_listening = false;
};

} // namespace tovra
