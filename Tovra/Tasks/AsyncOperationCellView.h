#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tovra {

class GoodProgressBar;

// One row of the task-queue popover: the task's title and subtitle, its progress bar with the current
// item's progress, and the pause-or-resume and abort buttons. Transparent, so that the row's selection
// shows behind it.
class AsyncOperationCellView final : public QWidget {
public:
    static constexpr int rowHeight = 58;

    explicit AsyncOperationCellView(QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    GoodProgressBar* progress() const { return m_progress; }
    QToolButton* pauseButton() const { return m_pauseButton; }
    QToolButton* abortButton() const { return m_abortButton; }

    // The resource image on a button: "Async_Abort", "Async_Pause" or "Async_Resume".
    static QString imageOf(const QToolButton& button);
    static void setImage(QToolButton& button, const QString& name);

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    GoodProgressBar* m_progress;
    QToolButton* m_pauseButton;
    QToolButton* m_abortButton;
};

} // namespace tovra
