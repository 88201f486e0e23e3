#include "Platform/Qt/QtMainQueuePoster.h"

#include "Platform/Dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace platform {

void installQtMainQueuePoster() {
    MainQueue::recordMainThread();
    QPointer<QObject> context = QCoreApplication::instance();
    MainQueue::shared().installPoster([context] {
        if (context) // posts after the application is gone wait for a drain that never comes
            QMetaObject::invokeMethod(
                context, [] { MainQueue::shared().drain(); }, Qt::QueuedConnection);
    });
}

} // namespace platform
