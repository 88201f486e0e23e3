// The baseline of StartupBench: a minimal Qt Widgets program with one window, timed as tovra times itself.
#include "Tovra/Shell/StartupTime.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tovra::StartupTime::afterFirstMainWindowPaint(app, [] {
        std::fprintf(stderr, "startup: %lld ms\n",
                     static_cast<long long>(tovra::StartupTime::sinceProcessStart().count()));
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    });
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(768, 480);
    window.show();
    return QApplication::exec();
}
