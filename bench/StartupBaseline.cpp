// The baseline of StartupBench: a minimal Qt Widgets program showing a QTreeView over a QFileSystemModel
// of the home folder, timed as tovra times itself. It links Qt Widgets and nothing of tovra's.
#include "Tovra/Shell/StartupTime.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tovra::StartupTime::afterFirstMainWindowPaint(app, [] {
        std::fprintf(stderr, "startup: %lld ms\n",
                     static_cast<long long>(tovra::StartupTime::sinceProcessStart().count()));
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    });
    QMainWindow window;
    QFileSystemModel model;
    model.setRootPath(QDir::homePath());
    auto* view = new QTreeView;
    view->setModel(&model);
    view->setRootIndex(model.index(QDir::homePath()));
    window.setCentralWidget(view);
    window.resize(768, 480);
    window.show();
    return QApplication::exec();
}
