/*
 * Runs a piece of work once, shortly after a window has painted, or at once when there is no
 * application object. A heap object that owns itself waits for the paint as an application-wide
 * event filter, unless a window is visible already.
 */
#include "Tovra/UI/AfterFirstPaint.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace tovra {

namespace {

// Watches the application's events until a window paints; deletes itself once the work ran.
class AfterFirstPaint final : public QObject {
public:
    explicit AfterFirstPaint(std::function<void()> work)
        : QObject(QCoreApplication::instance()), m_work(std::move(work)) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                later();
                return;
            }
        }
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // Removed first, so that a second paint cannot schedule the work again.
            QCoreApplication::instance()->removeEventFilter(this);
            later();
        }
        return false;
    }

private:
    void later() {
        QTimer::singleShot(0, this, [this] {
            // The filter sees the paint before the window does; the timers let it finish first.
            QTimer::singleShot(0, this, [this] {
                // Deletion waits for the event loop, so m_work stays valid during the call.
                deleteLater();
                m_work();
            });
        });
    }

    std::function<void()> m_work;
};

} // namespace

void runAfterFirstPaint(std::function<void()> work) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    new AfterFirstPaint(std::move(work));
}

} // namespace tovra
