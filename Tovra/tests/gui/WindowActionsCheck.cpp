// The built program driven by the shipped keys of the tab, pane, navigation and window actions, and by a
// user binding that runs two actions; SIGTERM then saves the tabs they left. A second program binds
// "core.state.reset": it exits 0 at once and the next start opens one default window.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace tovra::gui {
namespace {

class WindowActionsProgram {
public:
    explicit WindowActionsProgram(const std::string& bindings) {
        root.write("home/a/b/c/file.txt", "1");
        root.write("config/org.dovel.tovra/conf.nodra",
                   "behavior {\n    setCurrentPathAsWindowTitle: true\n}\nkeyBindings {\n" + bindings +
                       "\n}\n");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    }

    bool start() {
        QProcessEnvironment environment = programEnvironment(QString::fromStdString(root.path()));
        environment.insert("SHELL", "/bin/sh");
        environment.insert("ENV", "");
        if (!startProgram(program, environment, home()))
            return false;
        window = processWindow(program);
        return !window.isEmpty() && answered(window) && xdotool({"windowfocus", "--sync", window});
    }
    QString home() const { return QString::fromStdString(root / "home"); }
    QStringList windows() const {
        const QString found =
            xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                .trimmed();
        return found.isEmpty() ? QStringList() : found.split('\n');
    }
    // Waits until the main window's title ends with the text.
    bool titleEndsWith(const QString& end) {
        QString title;
        const bool found = waitFor([&] {
            title = xdotoolOutput({"getwindowname", window}).trimmed();
            return title.endsWith(end);
        });
        if (!found)
            ADD_FAILURE() << "title " << title.toStdString() << " does not end with " << end.toStdString();
        return found;
    }
    QJsonObject store() const {
        QFile file(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonArray savedWindows() const { return store().value("core.windowConfiguration").toArray(); }

    test::TempFolder root;
    Program program;
    QString window;
};

QStringList folders(const QJsonArray& panes) {
    QStringList paths;
    for (const auto& pane : panes)
        paths << pane.toObject().value("filePath").toString();
    return paths;
}

TEST(WindowActionsCheck, TabPaneAndNavigationKeysShapeTheSavedWindow) {
    WindowActionsProgram running(
        R"(    "Ctrl+Alt+R": {"id": "core.run.actions", "actions": {"core.tab.new": null, "core.tab.previous": null}})");
    ASSERT_TRUE(running.start());
    const QString home = running.home();

    // Into a/b, up again with the cursor on b: cloned to the right.
    for (const char* key : {"Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(running.titleEndsWith("a)"));
    for (const char* key : {"Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(running.titleEndsWith("b)"));
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(running.titleEndsWith("a)"));
    ASSERT_TRUE(pressKey("ctrl+shift+Right"));
    // Back to a/b and forward to a again.
    ASSERT_TRUE(pressKey("alt+Left"));
    ASSERT_TRUE(running.titleEndsWith("b)"));
    ASSERT_TRUE(pressKey("alt+Right"));
    ASSERT_TRUE(running.titleEndsWith("a)"));

    // Left: a, then two new tabs of a; tab 1, next, previous, close: two tabs, the first current.
    for (const char* key : {"ctrl+t", "ctrl+t", "alt+1", "ctrl+Tab", "ctrl+shift+Tab", "ctrl+w"})
        ASSERT_TRUE(pressKey(key));
    // The binding's two actions: a new tab after the first, then back to the first.
    ASSERT_TRUE(pressKey("ctrl+alt+r"));

    // A busy terminal in the first tab: Ctrl+W from inside it asks, and "Close Terminal" closes the tab.
    ASSERT_TRUE(pressKey("ctrl+alt+t"));
    ASSERT_TRUE(waitFor([&] { return !childFolders(running.program).isEmpty(); })) << "no shell";
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "sleep 60"}) && pressKey("Return"));
    ASSERT_TRUE(waitFor([&] {
        for (const qint64 shell : childProcesses(running.program.processId()))
            if (!childProcesses(shell).isEmpty())
                return true;
        return false;
    })) << "the shell runs nothing";
    ASSERT_TRUE(pressKey("ctrl+w"));
    QStringList shown;
    ASSERT_TRUE(waitFor([&] {
        shown = running.windows();
        return shown.size() == 2;
    })) << "no question showed";
    const QString question = shown.at(shown.at(0) == running.window ? 1 : 0);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", question}));
    saveScreenshot("tab-actions-question.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return running.windows().size() == 1; }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", running.window}));

    // The active pane and the right side's trade places.
    ASSERT_TRUE(pressKey("ctrl+u"));
    saveScreenshot("tab-actions.png");
    // The queue is empty: its key shows nothing.
    ASSERT_TRUE(pressKey("ctrl+shift+q"));
    EXPECT_EQ(running.windows(), QStringList{running.window});

    // A new window, found beside the first, and closed by its own key.
    ASSERT_TRUE(pressKey("ctrl+n"));
    ASSERT_TRUE(waitFor([&] {
        shown = running.windows();
        return shown.size() == 2;
    })) << "no second window";
    const QString second = shown.at(shown.at(0) == running.window ? 1 : 0);
    ASSERT_TRUE(answered(second));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", second}));
    ASSERT_TRUE(pressKey("ctrl+shift+w"));
    EXPECT_TRUE(waitFor([&] { return running.windows() == QStringList{running.window}; }))
        << running.windows().join(' ').toStdString() << " first " << running.window.toStdString()
        << " second " << second.toStdString();
    saveScreenshot("tab-actions-closed.png");

    ASSERT_TRUE(running.program.endsOnSignal(SIGTERM));
    const auto windows = running.savedWindows();
    ASSERT_EQ(windows.size(), 1);
    const auto saved = windows.at(0).toObject();
    const auto panes = saved.value("panes").toObject();
    EXPECT_EQ(folders(panes.value("left").toArray()), (QStringList{home + "/a/b", home + "/a"}));
    EXPECT_EQ(folders(panes.value("right").toArray()), (QStringList{home + "/a"}));
    EXPECT_EQ(saved.value("activeTabs").toObject().value("left").toInt(), 0);
    EXPECT_EQ(saved.value("activeTabs").toObject().value("right").toInt(), 0);
    EXPECT_EQ(saved.value("activePosition").toString(), "right");
}

// A user binding whose first step closes the window (the side's only tab) ends there: the next step is not
// handed to the closed window. Where that window was the last the program ends normally, else it goes on.
TEST(WindowActionsCheck, ABindingWhoseStepClosesTheWindowEndsThere) {
    for (const std::string next : {"core.tab.next", "core.tab.new"}) {
        for (const bool lastWindow : {true, false}) {
            SCOPED_TRACE(next + (lastWindow ? " in the last window" : " beside another window"));
            WindowActionsProgram running(
                R"(    "Ctrl+Alt+Y": {"id": "core.run.actions", "actions": {"core.tab.close": null, ")" +
                next + R"(": null}})");
            ASSERT_TRUE(running.start());
            if (lastWindow) {
                // No answer can come from a program that ends.
                xdotoolOutput({"key", "ctrl+alt+y"});
                ASSERT_TRUE(running.program.ended());
                continue;
            }
            ASSERT_TRUE(pressKey("ctrl+n"));
            QStringList shown;
            ASSERT_TRUE(waitFor([&] {
                shown = running.windows();
                return shown.size() == 2;
            })) << "no second window";
            const QString second = shown.at(shown.at(0) == running.window ? 1 : 0);
            ASSERT_TRUE(answered(second));
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", second}));
            xdotoolOutput({"key", "ctrl+alt+y"});
            EXPECT_TRUE(waitFor([&] { return running.windows() == QStringList{running.window}; }))
                << running.windows().join(' ').toStdString();
            ASSERT_EQ(running.program.state(), QProcess::Running);
            // The first window still takes keys: a new tab there is saved.
            ASSERT_TRUE(answered(running.window));
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", running.window}));
            ASSERT_TRUE(pressKey("ctrl+t"));
            saveScreenshot(QString::fromStdString("run-actions-closed-window-" + next.substr(5) + ".png"));
            ASSERT_TRUE(running.program.endsOnSignal(SIGTERM));
            const auto windows = running.savedWindows();
            ASSERT_EQ(windows.size(), 1);
            const auto panes = windows.at(0).toObject().value("panes").toObject();
            EXPECT_EQ(panes.value("left").toArray().size() + panes.value("right").toArray().size(), 3);
        }
    }
}

TEST(WindowActionsCheck, ResetStateExitsAtOnceAndTheNextStartOpensTheDefaultWindow) {
    WindowActionsProgram running(R"(    "Ctrl+Alt+X": "core.state.reset")");
    ASSERT_TRUE(running.start());
    // A window with a second tab, saved by a normal end.
    ASSERT_TRUE(pressKey("ctrl+t"));
    ASSERT_TRUE(running.program.endsOnSignal(SIGTERM));
    ASSERT_EQ(running.savedWindows().size(), 1);
    ASSERT_EQ(
        running.savedWindows().at(0).toObject().value("panes").toObject().value("left").toArray().size(), 2);

    ASSERT_TRUE(running.start());
    ASSERT_TRUE(pressKey("ctrl+alt+x"));
    ASSERT_TRUE(running.program.ended());
    EXPECT_FALSE(running.store().contains("core.windowConfiguration"));

    ASSERT_TRUE(running.start());
    EXPECT_EQ(running.windows().size(), 1);
    ASSERT_TRUE(running.program.endsOnSignal(SIGTERM));
    const auto windows = running.savedWindows();
    ASSERT_EQ(windows.size(), 1);
    const auto panes = windows.at(0).toObject().value("panes").toObject();
    EXPECT_EQ(folders(panes.value("left").toArray()), QStringList{running.home()});
    EXPECT_EQ(folders(panes.value("right").toArray()), QStringList{running.home()});
}

} // namespace
} // namespace tovra::gui
