#include "GuiCheck.h"

#include "Platform/Qt/QtMainQueuePoster.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace tovra::gui {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending: a short sleep keeps the wait from spinning
        // a core that the program under test (or another check) needs.
        QThread::msleep(2);
    }
    return true;
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForStarted(5000)) {
        ADD_FAILURE() << "xdotool did not start";
        return false;
    }
    // The application answers while xdotool works: a drag needs its motion events handled as they come.
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "xdotool hung: " << arguments.join(' ').toStdString();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    settle(50);
    return true;
}

bool pressKeys(const QStringList& keys) {
    for (const auto& key : keys)
        if (!xdotool({"key", "--clearmodifiers", key}))
            return false;
    return true;
}

bool moveTo(QWidget& widget, QPoint point) {
    const QPoint global = widget.mapToGlobal(point);
    return xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

bool clickAt(QWidget& widget, QPoint point, int button, int count) {
    if (!moveTo(widget, point))
        return false;
    return xdotool({"click", "--repeat", QString::number(count), "--delay", "60", QString::number(button)});
}

bool showAndActivate(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    const bool exposed = waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    const bool active = waitFor([&] { return window.isActiveWindow(); });
    settle(100);
    EXPECT_TRUE(exposed) << "the window was never exposed";
    EXPECT_TRUE(active) << "the window never became active";
    return exposed && active;
}

QString saveScreenshot(const QString& name) {
    QDir().mkpath(TOVRA_SCREENSHOT_FOLDER);
    const QString path = QDir(TOVRA_SCREENSHOT_FOLDER).filePath(name);
    settle(50);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(path)) << "could not save " << path.toStdString();
    return path;
}

QString xdotoolOutput(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForStarted(5000))
        return {};
    waitFor([&] { return process.state() == QProcess::NotRunning; }, 10000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
}

namespace {

// Counts a launch before this one in the stored defaults, unless the check set the flag itself: the first
// launch's tutorial would take the keyboard from the main window.
void markLaunchedBefore(const QString& root) {
    const QString folder = root + "/state/org.dovel.tovra";
    QFile file(folder + "/defaults.json");
    QJsonObject values;
    if (file.open(QIODevice::ReadOnly)) {
        values = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
    }
    if (values.contains("core.launchedBefore"))
        return;
    values.insert("core.launchedBefore", true);
    QDir().mkpath(folder);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(values).toJson());
}

} // namespace

QProcessEnvironment programEnvironment(const QString& root) {
    markLaunchedBefore(root);
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("XDG_STATE_HOME", root + "/state");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.remove("TOVRA_RESOURCES");
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

bool startProgram(QProcess& program, const QProcessEnvironment& environment, const QString& folder) {
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(TOVRA_PROGRAM_PATH, {});
    return program.waitForStarted(10000);
}

QRect windowGeometry(const QString& window) {
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : xdotoolOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X="))
            x = value;
        else if (line.startsWith("Y="))
            y = value;
        else if (line.startsWith("WIDTH="))
            width = value;
        else if (line.startsWith("HEIGHT="))
            height = value;
    }
    return {x, y, width, height};
}

bool waitForTitleEnding(const QString& window, const QString& end, QString& title, int timeoutMs) {
    return waitFor(
        [&] {
            title = xdotoolOutput({"getwindowname", window});
            return title.endsWith(end);
        },
        timeoutMs);
}

QString processWindow(const QProcess& program) {
    const QString pid = QString::number(program.processId());
    QString window;
    waitFor(
        [&] {
            window = xdotoolOutput({"search", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
            return !window.isEmpty();
        },
        30000);
    return window;
}

QString startAndFocusProgram(QProcess& program, const QProcessEnvironment& environment,
                             const QString& folder) {
    if (!startProgram(program, environment, folder))
        return {};
    const QString window = processWindow(program);
    if (window.isEmpty())
        return {};
    settle(1000);
    if (!xdotool({"windowfocus", "--sync", window}))
        return {};
    settle(500);
    return window;
}

void installPoster() {
    static const bool installed = [] {
        platform::installQtMainQueuePoster();
        return true;
    }();
    (void)installed;
}

bool pressKey(const QString& key) {
    const bool sent = pressKeys({key});
    settle(300);
    return sent;
}

QString visibleWindowNamed(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .trimmed()
        .section('\n', 0, 0);
}

bool focusWindowNamed(const QString& title) {
    QString window;
    const bool shown = waitFor(
        [&] {
            window = visibleWindowNamed(title);
            return !window.isEmpty();
        },
        10000);
    if (!shown || !xdotool({"windowfocus", "--sync", window}))
        return false;
    settle(300);
    return true;
}

bool windowNamedClosed(const QString& title) {
    return waitFor([&] { return visibleWindowNamed(title).isEmpty(); }, 5000);
}

} // namespace tovra::gui
