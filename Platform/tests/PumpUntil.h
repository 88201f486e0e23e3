#pragma once

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <functional>

namespace platform::test {

// Runs the main queue's blocks and Qt's events until condition holds; false when the limit passed first (a
// wait to see that something does not happen gives a time of its own). Where nothing is pending, a short
// sleep keeps the wait from spinning a core that the code under test needs.
inline bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = waitLimit) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        MainQueue::shared().drain();
        if (condition())
            return true;
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace platform::test
