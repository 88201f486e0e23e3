#pragma once

#include <QApplication>

namespace tovra::test {

// The process's one QApplication, made on first use and kept to the end (widgets of one test may outlive
// another's fixture). Offscreen unless QT_QPA_PLATFORM names a platform.
inline QApplication& widgetApplication() {
    static QApplication* const application = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "TovraTests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *application;
}

} // namespace tovra::test
