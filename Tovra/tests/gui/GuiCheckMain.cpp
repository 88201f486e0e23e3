// Runs the checks on the X server that run-under-xvfb started; without one every check is skipped.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Text/Locale.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("Skipped: no X server (run the checks with cmake/run-under-xvfb)");
        return 77;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform::MainQueue::recordMainThread();
    QApplication application(argc, argv);
    platform::text::useProgramLocale();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
