#include "Platform/Text/Locale.h"

#include <QApplication>
#include <gtest/gtest.h>

// The views' tests need one widget application for the whole run; they draw offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::text::useProgramLocale();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
