// What a person types and picks in the built program lands where it was meant to.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

void prepareRunFolder(const test::TempFolder& root) {
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
}

// The copy prompt keeps the typed path after the "Go to" menu closed.
TEST(TypedInputCheck, TheCopyPromptKeepsTheTypedPathAfterTheGoToMenu) {
    test::TempFolder root;
    root.write("home/src/x.txt", "x");
    fs::create_directories(root / "home/dst/sub1");
    fs::create_directories(root / "home/dst/sub2");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    prepareRunFolder(root);
    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    // Home lists dst and src below the go-up row: the right pane enters dst, the left one src.
    ASSERT_TRUE(pressKeys({"Tab", "End", "Up", "Return"}));
    ASSERT_TRUE(waitForTitleEnding(window, "dst)", title)) << title.toStdString();
    ASSERT_TRUE(pressKeys({"Tab", "End", "Return"}));
    ASSERT_TRUE(waitForTitleEnding(window, "src)", title)) << title.toStdString();

    // F5 on x.txt; the typed text replaces the selected target, Tab lists sub1 and sub2, Escape closes the
    // list and typing goes on where it stopped.
    ASSERT_TRUE(pressKeys({"End", "F5"}));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no copy prompt";
    ASSERT_TRUE(typeText(QString::fromStdString(root / "home/dst/s")));
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(programWindowsBecome(program, 3)) << "no Go to menu";
    saveScreenshot("copy-prompt-go-to.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    ASSERT_TRUE(typeText("ub1/"));
    saveScreenshot("copy-prompt-typed.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return fs::exists(root / "home/dst/sub1/x.txt"); }))
        << "the typed path was lost";
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

// The editor's find bar leaves the caret where it was when nothing matches.
TEST(TypedInputCheck, FindingNothingInThePreferencesKeepsTheCaret) {
    test::TempFolder root;
    const std::string conf = "config/org.dovel.tovra/conf.nodra";
    const std::string original = "// mine\nbehavior {\n    relativeDate: true\n}\n";
    root.write(conf, original);
    fs::create_directories(root / "home");
    prepareRunFolder(root);
    Program program;
    ASSERT_FALSE(startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                                      QString::fromStdString(root / "home"))
                     .isEmpty());

    ASSERT_TRUE(pressKey("ctrl+comma"));
    ASSERT_TRUE(focusWindowNamed("Preferences"));
    // The caret on the empty last line of the user side; a search that finds nothing; then typing.
    ASSERT_TRUE(pressKeys({"ctrl+End", "ctrl+f"}));
    ASSERT_TRUE(typeText("zzzz"));
    ASSERT_TRUE(pressKeys({"Return", "Escape"}));
    ASSERT_TRUE(typeText("// kept"));
    saveScreenshot("preferences-find-nothing.png");
    ASSERT_TRUE(pressKey("ctrl+s"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / conf) != original; }));
    EXPECT_EQ(test::readFile(root / conf), original + "// kept");
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

// Ctrl with a punctuation key reaches the terminal's shell as the plain character.
TEST(TypedInputCheck, CtrlWithPunctuationTypesThePlainCharacterInTheTerminal) {
    test::TempFolder root;
    fs::create_directories(root / "home");
    prepareRunFolder(root);
    const std::string home = root / "home";
    QProcessEnvironment environment = programEnvironment(QString::fromStdString(root.path()));
    environment.insert("SHELL", "/bin/sh");
    environment.insert("ENV", "");
    Program program;
    ASSERT_FALSE(startAndFocusProgram(program, environment, QString::fromStdString(home)).isEmpty());

    ASSERT_TRUE(pressKey("ctrl+alt+t"));
    const QString canonical = QFileInfo(QString::fromStdString(home)).canonicalFilePath();
    ASSERT_TRUE(waitFor([&] { return childFolders(program).contains(canonical); })) << "no shell";
    ASSERT_TRUE(typeText("echo a"));
    ASSERT_TRUE(pressKey("ctrl+comma"));
    ASSERT_TRUE(typeText("b"));
    ASSERT_TRUE(pressKey("ctrl+period"));
    ASSERT_TRUE(typeText("c > typed"));
    saveScreenshot("terminal-ctrl-punctuation.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return test::readFile(home + "/typed") == "a,b.c\n"; }))
        << test::readFile(home + "/typed");
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

// The folder menu's Get Info and Reveal in File Manager hand the folder to the file manager: without one on
// the session bus, Tovra is the file manager, so the pane shows the folder's parent with the folder under
// the cursor. A default application for folders (here a recorder) is not asked.
TEST(TypedInputCheck, TheFolderMenuGetsInfoAndRevealsTheFolderInThePane) {
    test::TempFolder root;
    fs::create_directories(root / "home/shown");
    const std::string recorded = root / "recorded";
    const std::string script = root.write(
        "recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + recorded + "'; done\n");
    fs::permissions(script, fs::perms::owner_all);
    root.write("data/applications/recorder.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                   " %F\nMimeType=inode/directory;\n");
    root.write("config/mimeapps.list", "[Default Applications]\ninode/directory=recorder.desktop\n");
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n    \"Ctrl+Alt+M\": \"core.context.menu.folder\"\n}\n");
    prepareRunFolder(root);
    addListingProbe(root.path());
    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto cursorPathBecomes = [](const std::string& path) {
        const QString expected = QString::fromStdString(path);
        return waitFor([&] {
            pressKey("ctrl+alt+c");
            return waitFor([&] { return QGuiApplication::clipboard()->text() == expected; }, 500);
        });
    };

    // Get Info (New Folder, New File, Edit Folder, Refresh, then the information section), then Reveal,
    // each from inside home/shown.
    for (const int downs : {5, 6}) {
        ASSERT_TRUE(pressKeys({"End", "Return"}));
        ASSERT_TRUE(waitForTitleEnding(window, "/home/shown)", title)) << title.toStdString();
        ASSERT_TRUE(pressKey("ctrl+alt+m"));
        ASSERT_TRUE(programWindowsBecome(program, 2)) << "no folder menu";
        for (int i = 0; i < downs; ++i)
            ASSERT_TRUE(pressKey("Down"));
        saveScreenshot(downs == 5 ? "folder-menu-get-info.png" : "folder-menu-reveal.png");
        ASSERT_TRUE(pressKey("Return"));
        ASSERT_TRUE(programWindowsBecome(program, 1));
        EXPECT_TRUE(waitForTitleEnding(window, "/home)", title)) << title.toStdString();
        EXPECT_TRUE(cursorPathBecomes(root / "home/shown"))
            << "the cursor is on " << QGuiApplication::clipboard()->text().toStdString();
    }
    EXPECT_FALSE(fs::exists(recorded)) << test::readFile(recorded);
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

// Without a handler for web addresses, F1 (the documentation) says it can't open the page.
TEST(TypedInputCheck, APageThatCannotBeOpenedIsToldInAnAlert) {
    test::TempFolder root;
    fs::create_directories(root / "home");
    prepareRunFolder(root);
    Program program;
    ASSERT_FALSE(startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                                      QString::fromStdString(root / "home"))
                     .isEmpty());
    ASSERT_TRUE(pressKey("F1"));
    EXPECT_TRUE(programWindowsBecome(program, 2)) << "no alert";
    saveScreenshot("cant-open-page.png");
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(programWindowsBecome(program, 1));
    EXPECT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
