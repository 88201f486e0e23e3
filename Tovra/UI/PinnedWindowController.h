#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstddef>

namespace tovra {

// A window controller that keeps itself alive until its window closes (a text field's completion
// pop-up): a process-wide set owns every one made. When the window closes, the controller leaves the set
// and is deleted, and the window with it. Main thread only.
class PinnedWindowController final : public QObject {
    Q_OBJECT
public:
    // Takes the window (a top-level widget without parent) and pins the new controller.
    static PinnedWindowController* make(QWidget* window);

    QWidget* window() const { return m_window; }

    static bool isPinned(const PinnedWindowController* controller);
    static std::size_t pinnedCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PinnedWindowController(QWidget* window);
    ~PinnedWindowController() override;
    void unpin();

    QPointer<QWidget> m_window;
};

} // namespace tovra
