// The built program ends on SIGTERM, SIGINT and SIGHUP within seconds while a pane's terminal runs a shell or
// a task waits on its question, with every window's state saved and the shell hung up.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

struct SignalCase {
    int signal;
    const char* name;
};

// The program over a temporary home with "alpha" and "beta", its window focused.
class RunningProgram {
public:
    RunningProgram() {
        root.write("home/alpha/one.txt", "1");
        root.write("home/beta/one.txt", "2");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    }

    bool start() {
        QProcessEnvironment environment = programEnvironment(QString::fromStdString(root.path()));
        environment.insert("SHELL", "/bin/sh");
        environment.insert("ENV", "");
        if (!startProgram(program, environment, QString::fromStdString(home())))
            return false;
        window = processWindow(program);
        return !window.isEmpty() && answered(window) && xdotool({"windowfocus", "--sync", window});
    }
    std::string home() const { return root / "home"; }

    // The saved panes of the first saved window's left side.
    QJsonArray savedLeftPanes() const {
        QFile store(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
        if (!store.open(QIODevice::ReadOnly))
            return {};
        const auto windows =
            QJsonDocument::fromJson(store.readAll()).object().value("core.windowConfiguration").toArray();
        return windows.at(0).toObject().value("panes").toObject().value("left").toArray();
    }

    test::TempFolder root;
    Program program;
    QString window;
};

std::string textOf(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Gone, or a zombie nobody reaped yet: either way it ended.
bool processEnded(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = textOf("/proc/" + std::to_string(pid) + "/stat");
    const auto state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'Z';
}

TEST(TerminationCheck, ASignalEndsTheProgramWhileAPanesTerminalRunsAShell) {
    for (const SignalCase c :
         {SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        RunningProgram running;
        ASSERT_TRUE(running.start());
        // alpha on the left, then its terminal; the shell notes its process id.
        for (const char* key : {"Home", "Down", "Return", "ctrl+alt+t"})
            ASSERT_TRUE(pressKey(key));
        const QString alpha =
            QFileInfo(QString::fromStdString(running.home() + "/alpha")).canonicalFilePath();
        ASSERT_TRUE(waitFor([&] { return childFolders(running.program).contains(alpha); }))
            << "no shell in alpha";
        ASSERT_TRUE(xdotool({"type", "--delay", "30", "echo $$ > ../shell.pid"}) && pressKey("Return"));
        const std::string pidFile = running.home() + "/shell.pid";
        ASSERT_TRUE(waitFor([&] { return textOf(pidFile).find('\n') != std::string::npos; }));
        const pid_t shell = std::stoi(textOf(pidFile));
        saveScreenshot(QString("termination-%1.png").arg(c.name));

        EXPECT_TRUE(running.program.endsOnSignal(c.signal));
        const auto left = running.savedLeftPanes();
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.at(0).toObject().value("filePath").toString().toStdString(),
                  running.home() + "/alpha");
        EXPECT_TRUE(left.at(0).toObject().value("isTerminalVisible").toBool());
        EXPECT_TRUE(waitFor([&] { return processEnded(shell); })) << "the shell got no hang-up";
    }
}

// A copy onto an existing file waits on the conflict question (a modal dialog) when the signal comes.
TEST(TerminationCheck, ASignalEndsTheProgramWhileATaskWaitsOnItsQuestion) {
    RunningProgram running;
    ASSERT_TRUE(running.start());
    // Right: beta. Left: alpha. one.txt dragged from the left onto the right, where one.txt exists.
    // Both panes show home at first; their second rows, at the height of the drag below, show alpha. The
    // drag needs the listings of alpha and beta drawn: each pane's second row shows a name other than that.
    const int width = windowGeometry(running.window).width();
    const QRect secondRows(0, 86, width, 7);
    const auto bothShowOtherThan = [&](const QImage& before) {
        return [&, before](const QImage& rows) {
            for (const QRect half :
                 {QRect(0, 0, width / 2 - 10, 7), QRect(width / 2 + 10, 0, width / 2 - 10, 7)})
                if (!showsDrawing(rows.copy(half)) ||
                    (!before.isNull() && rows.copy(half) == before.copy(half)))
                    return false;
            return true;
        };
    };
    ASSERT_TRUE(windowAreaSettles(running.window, secondRows, {}, bothShowOtherThan({}))) << "home unlisted";
    const QImage inHome = windowImage(running.window, secondRows);
    for (const char* key : {"Tab", "Home", "Down", "Down", "Return", "Tab", "Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(windowAreaSettles(running.window, secondRows, inHome, bothShowOtherThan(inHome)))
        << "alpha and beta unlisted";
    // The window's own coordinates: alpha's second row, then the empty part of the right list.
    const auto moveTo = [&](int x, int y) {
        return xdotool({"mousemove", "--window", running.window, QString::number(x), QString::number(y)});
    };
    ASSERT_TRUE(moveTo(45, 89) && xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE(moveTo(45 + step * 54, 89 + step * 23));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    const QString pid = QString::number(running.program.processId());
    EXPECT_TRUE(waitFor([&] {
        return xdotoolOutput({"search", "--onlyvisible", "--pid", pid}).split('\n').size() >= 2;
    })) << "no question showed";
    saveScreenshot("termination-task.png");

    EXPECT_TRUE(running.program.endsOnSignal(SIGTERM));
    const auto left = running.savedLeftPanes();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).toObject().value("filePath").toString().toStdString(), running.home() + "/alpha");
}

} // namespace
} // namespace tovra::gui
