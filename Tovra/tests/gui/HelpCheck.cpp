// The help commands in the built program, with recording stand-ins for the programs it hands work to: the
// first start shows the tutorial, Return pages through it and closes it; F1 opens the documentation with
// the https handler; the actions picker runs "Submit Feedback" (xdg-email's arguments) and "Tutorial"; a
// start whose counter is at 3 shows the support prompt, which Ctrl+W closes without an answer. Every shipped
// key, each followed by Escape, leaves the program running and answering.
#include "GuiCheck.h"
#include "Nodra/Nodra.h"
#include "Tovra/tests/TempFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// The shipped bindings' keys as xdotool names, without the terminal's keys and the ones that close the
// window (Ctrl+W does on its last tab).
QStringList helpCheckShippedKeys() {
    std::ifstream stream(TOVRA_RESOURCE_FOLDER "/conf.nodra");
    const std::string text(std::istreambuf_iterator<char>(stream), {});
    const auto bindings =
        nodra::parse(text, nodra::Options::config)->root()->asObject()->value("keyBindings");
    const std::map<QString, QString> renamed{{"Ctrl", "ctrl"},
                                             {"Shift", "shift"},
                                             {"Alt", "alt"},
                                             {"PageUp", "Prior"},
                                             {"PageDown", "Next"},
                                             {"Backspace", "BackSpace"},
                                             {"KeypadPlus", "KP_Add"},
                                             {"KeypadMinus", "KP_Subtract"},
                                             {",", "comma"}};
    QStringList keys;
    for (const auto& [binding, action] : *bindings->asObject()) {
        const std::string id = action->asString().value_or("");
        if (id.starts_with("core.terminal.") || id.starts_with("core.ext.terminal.") ||
            id == "core.window.close" || id == "core.tab.close")
            continue;
        QStringList parts = QString::fromStdString(binding).split('+');
        if (binding.ends_with("+,"))
            parts = QString::fromStdString(binding.substr(0, binding.size() - 2)).split('+') << ",";
        for (auto& part : parts)
            if (const auto found = renamed.find(part); found != renamed.end())
                part = found->second;
        keys << parts.join('+');
    }
    return keys;
}

class HelpCheck : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "home/docs");
        root.write("home/note.txt", "note");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        root.write("config/org.dovel.tovra/conf.nodra",
                   "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
        // Stand-ins that append their arguments, one a line.
        const auto recorder = [&](const std::string& name, const std::string& into) {
            const std::string script = root.write(
                name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + into + "'; done\n");
            fs::permissions(script, fs::perms::owner_all);
            return script;
        };
        recorder("bin/xdg-email", mailLog);
        recorder("bin/x-terminal-emulator", root / "terminal.log");
        const std::string browser = recorder("browser.sh", pageLog);
        const std::string mailer = recorder("mailer.sh", root / "mailer.log");
        root.write("data/applications/browser.desktop",
                   "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser +
                       " %u\nMimeType=x-scheme-handler/https;text/plain;\n");
        root.write("data/applications/mailer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Mailer\nExec=" + mailer +
                       " %u\nMimeType=x-scheme-handler/mailto;\n");
        root.write("config/mimeapps.list",
                   "[Default Applications]\nx-scheme-handler/https=browser.desktop\n"
                   "text/plain=browser.desktop\nx-scheme-handler/mailto=mailer.desktop\n");
        // A first launch.
        root.write("state/org.dovel.tovra/defaults.json", "{\"core.launchedBefore\": false}\n");
    }

    bool start() {
        auto environment = programEnvironment(QString::fromStdString(root.path()));
        environment.insert("PATH", QString::fromStdString(root / "bin") + ":" + environment.value("PATH"));
        if (!startProgram(program, environment, QString::fromStdString(root / "home")))
            return false;
        mainWindow = processWindow(program);
        return !mainWindow.isEmpty();
    }
    // The visible window of the program, other than the main window, whose whole title matches; empty when
    // none.
    QString windowTitled(const QString& title) const {
        const auto found = xdotoolOutput({"search", "--onlyvisible", "--pid",
                                          QString::number(program.processId()), "--name", "^" + title + "$"});
        for (const auto& window : found.split('\n', Qt::SkipEmptyParts))
            if (window.trimmed() != mainWindow)
                return window.trimmed();
        return {};
    }
    // Waits for the window and gives it the keyboard, as there is no window manager to do it.
    QString focusWindowTitled(const QString& title) {
        QString window;
        if (!waitFor([&] { return !(window = windowTitled(title)).isEmpty(); }) || !answered(window))
            return {};
        return xdotool({"windowfocus", "--sync", window}) ? window : QString();
    }
    QStringList visibleWindows() const {
        return xdotoolOutput(
                   {"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", "."})
            .split('\n', Qt::SkipEmptyParts);
    }
    bool focusMainWindow() { return xdotool({"windowfocus", "--sync", mainWindow}); }
    QJsonObject store() const {
        QFile file(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // Runs an action by typing its name into the actions picker.
    bool runFromPicker(const QString& text) {
        return focusMainWindow() && pressKey("ctrl+shift+p") &&
               !focusWindowTitled("Search Action").isEmpty() && xdotool({"type", "--delay", "40", text}) &&
               pressKey("Down") && pressKey("Return");
    }

    test::TempFolder root;
    const std::string mailLog = root / "mail.log";
    const std::string pageLog = root / "pages.log";
    Program program;
    QString mainWindow;
};

TEST_F(HelpCheck, TutorialDocumentationFeedbackAndTheSupportPrompt) {
    ASSERT_TRUE(start());

    // The first launch shows the tutorial; Return is Next on every page and Close on the last.
    const QString tutorial = focusWindowTitled("Tutorial");
    ASSERT_FALSE(tutorial.isEmpty());
    saveScreenshot("tutorial.png");
    int pages = 0;
    while (!windowTitled("Tutorial").isEmpty() && pages < 10) {
        ASSERT_TRUE(pressKey("Return"));
        ++pages;
    }
    EXPECT_EQ(pages, 5);
    EXPECT_TRUE(windowTitled("Tutorial").isEmpty());

    ASSERT_TRUE(focusMainWindow());
    ASSERT_TRUE(pressKey("F1"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(pageLog) == "https://tovra.dovel.org/docs\n"; }))
        << test::readFile(pageLog);

    ASSERT_TRUE(runFromPicker("submit feedback"));
    EXPECT_TRUE(waitFor([&] {
        return test::readFile(mailLog) == "--subject\nTovra Feedback\ntovra@dovel.org\n";
    })) << test::readFile(mailLog);

    ASSERT_TRUE(runFromPicker("tutorial"));
    ASSERT_FALSE(focusWindowTitled("Tutorial").isEmpty());
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitFor([&] { return windowTitled("Tutorial").isEmpty(); }));
    // Each shipped key on the main window, then Escape on what it opened (on the main window when nothing):
    // the program keeps answering (each key is handled before the next goes out, and the picker still opens
    // the tutorial).
    const QStringList keys = helpCheckShippedKeys();
    EXPECT_GT(keys.size(), 70);
    for (const auto& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const QStringList before = visibleWindows();
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", mainWindow, "key", "--clearmodifiers", key}));
        for (const auto& window : visibleWindows())
            if (!before.contains(window))
                xdotool({"windowfocus", "--sync", window});
        ASSERT_TRUE(pressKeys({"Escape"}));
        ASSERT_EQ(program.state(), QProcess::Running);
        ASSERT_TRUE(answered(mainWindow));
    }
    saveScreenshot("after-every-key.png");
    ASSERT_TRUE(runFromPicker("tutorial"));
    EXPECT_FALSE(focusWindowTitled("Tutorial").isEmpty());
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_TRUE(store().value("core.launchedBefore").toBool());

    // Every third launch brings the support prompt; Ctrl+W closes it without an answer.
    QJsonObject values = store();
    values.insert("core.patreonLaunches", 3);
    QFile file(QString::fromStdString(root / "state/org.dovel.tovra/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(values).toJson());
    file.close();
    ASSERT_TRUE(start());
    ASSERT_FALSE(focusWindowTitled("Tovra").isEmpty());
    saveScreenshot("support-prompt.png");
    ASSERT_TRUE(pressKey("ctrl+w"));
    EXPECT_TRUE(waitFor([&] { return windowTitled("Tovra").isEmpty(); }));
    EXPECT_TRUE(xdotoolOutput({"getwindowname", mainWindow}).trimmed().startsWith("Tovra ("))
        << "the main window stays";
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
    EXPECT_EQ(store().value("core.patreonLaunches").toInt(), 3);
}

} // namespace
} // namespace tovra::gui
