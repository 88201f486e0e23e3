// Return in the built program: on a link to a folder it enters the link, on a text file it hands the file
// to the default application of "text/plain", here a desktop entry whose script appends its arguments to
// a file; F4 hands it to that entry again as the configured text editor, Ctrl+, hands it conf.nodra, and a
// key bound to core.navigate.original takes the pane from a link to the folder it stands for; Open As… from
// the File menu opens a .log file with the application of the typed extension "txt".
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QRect>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

TEST(OpenCheck, ReturnEntersALinkedFolderAndOpensATextFile) {
    test::TempFolder root;
    fs::create_directories(root / "home/docs");
    root.write("home/docs/inside.txt", "inside");
    root.write("home/docs/report.log", "log");
    fs::create_directory_symlink("docs", root / "home/to-docs");
    root.write("home/note.txt", "note");
    const std::string recorded = root / "recorded";
    const std::string script = root.write(
        "recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + recorded + "'; done\n");
    fs::permissions(script, fs::perms::owner_all);
    root.write("data/applications/recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                   " %F\nMimeType=text/plain;\n");
    root.write("config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    const std::string configuration =
        root.write("config/org.dovel.tovra/conf.nodra",
                   "behavior {\n    setCurrentPathAsWindowTitle: true\n"
                   "    actions {\n        core.preferences.use.text.editor: true\n    }\n}\n"
                   "environment {\n    textEditor: \"" +
                       (root / "data/applications/recorder.desktop") +
                       "\"\n}\n"
                       "keyBindings {\n    \"Ctrl+Alt+N\": \"core.navigate.original\"\n"
                       "    \"Ctrl+Alt+O\": \"core.open.folder.tab\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };

    // Rows: the go-up row, docs, note.txt, to-docs. Return on to-docs enters the link's own path.
    for (const char* key : {"Home", "End"})
        ASSERT_TRUE(pressKey(key));
    saveScreenshot("open-rows.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("to-docs)")) << title.toStdString();
    saveScreenshot("open.png");

    // Return on the go-up row comes back with the cursor on to-docs; Up and Return open note.txt.
    for (const char* key : {"Home", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("home)")) << title.toStdString();
    for (const char* key : {"Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    const std::string line = root / "home/note.txt" + "\n";
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == line; })) << test::readFile(recorded);
    saveScreenshot("open-file.png");

    // F4 hands it to the text editor, the same recorder named in "environment.textEditor".
    ASSERT_TRUE(pressKey("F4"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == line + line; })) << test::readFile(recorded);

    // Ctrl+, with core.preferences.use.text.editor on hands conf.nodra to the text editor.
    ASSERT_TRUE(pressKey("ctrl+comma"));
    const std::string withConfiguration = line + line + configuration + "\n";
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == withConfiguration; }))
        << test::readFile(recorded);

    // Ctrl+Alt+O (core.open.folder.tab) on docs opens it in a new, active tab; Backspace goes up in it.
    for (const char* key : {"Home", "Down", "ctrl+alt+o"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("/docs)")) << title.toStdString();
    saveScreenshot("open-tab.png");
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith("home)")) << title.toStdString();

    // Ctrl+Alt+N (a user binding of core.navigate.original) on to-docs shows docs itself.
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(pressKey("ctrl+alt+n"));
    ASSERT_TRUE(titleEndsWith("/docs)")) << title.toStdString();
    saveScreenshot("open-original.png");

    // Open As… from the File menu on report.log: the prompt offers "log"; "txt" pops up the open-with menu
    // of report.txt, whose default application gets the real file.
    ASSERT_TRUE(pressKey("End"));
    const QRect frame = windowGeometry(window);
    ASSERT_TRUE(
        xdotool({"mousemove", "--sync", QString::number(frame.x() + 20), QString::number(frame.y() + 10)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    // New Window, New Tab, New File, New Folder, Open, Open As…
    ASSERT_TRUE(pressKeys({"Down", "Down", "Down", "Down", "Down", "Down"}));
    saveScreenshot("open-as-file-menu.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(focusWindowNamed("Open As"));
    saveScreenshot("open-as-prompt.png");
    ASSERT_TRUE(pressKeys({"ctrl+a", "t", "x", "t", "Return", "r", "e", "c"}));
    saveScreenshot("open-as.png");
    ASSERT_TRUE(pressKey("Return"));
    const std::string withReport = withConfiguration + (root / "home/docs/report.log") + "\n";
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == withReport; })) << test::readFile(recorded);

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// F4 with the text editor of a stock Debian: the default of "text/plain" is an entry that runs in a
// terminal. It starts through the terminal setting, here a script that records its arguments (NUL after
// each), with the file's own bytes.
TEST(OpenCheck, F4StartsATerminalEditorThroughTheTerminalSetting) {
    test::TempFolder root;
    const std::string name = "notes \xff.txt";
    root.write("home/" + name, "note");
    const std::string recorded = root / "recorded";
    const std::string terminal = root.write(
        "terminal.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + recorded +
                           ".tmp'\n"
                           "mv '" +
                           recorded + ".tmp' '" + recorded + "'\n");
    fs::permissions(terminal, fs::perms::owner_all);
    // GIO takes only entries whose program is there.
    const std::string editor = root.write("bin/console-editor", "#!/bin/sh\n");
    fs::permissions(editor, fs::perms::owner_all);
    root.write("data/applications/console-editor.desktop",
               "[Desktop Entry]\nType=Application\nName=Console Editor\nTerminal=true\nExec=" + editor +
                   " -p %F\nMimeType=text/plain;\n");
    root.write("config/mimeapps.list", "[Default Applications]\ntext/plain=console-editor.desktop\n");
    root.write("config/org.dovel.tovra/conf.nodra", "environment {\n    terminal: \"" + terminal + "\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    // Rows: the go-up row, then the file.
    for (const char* key : {"Home", "End", "F4"})
        ASSERT_TRUE(pressKey(key));
    const std::string expected = "-e" + std::string(1, '\0') + editor + std::string(1, '\0') + "-p" +
                                 std::string(1, '\0') + (root / ("home/" + name)) + std::string(1, '\0');
    EXPECT_TRUE(waitFor([&] { return test::readFile(recorded) == expected; })) << test::readFile(recorded);
    saveScreenshot("open-terminal-editor.png");
    // Nothing went wrong: no alert beside the main window.
    EXPECT_TRUE(programWindowsBecome(program, 1));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
