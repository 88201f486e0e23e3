// Typed targets and typed names around prompts in the built program. F5 of every file into a folder that
// does not exist, and into the location text of a folder inside an archive, ends in one alert about the
// target folder (not one per source, each blaming a source that is there); nothing is copied anywhere.
// Quick-select text typed before a prompt ends when the prompt takes the keys: what is typed afterwards
// starts a new query. Letters typed with the Russian layout find the Latin name on the same keys.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

// The program's visible windows other than main.
QStringList promptWindows(const QProcess& program, const QString& main) {
    QStringList windows =
        xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
            .split('\n', Qt::SkipEmptyParts);
    windows.removeAll(main);
    return windows;
}

// A program whose left pane shows left and right pane right, the left one active.
QString startWithPanes(Program& program, const test::TempFolder& root) {
    root.write("state/org.dovel.tovra/defaults.json",
               "{\"core.windowConfiguration\": [{\"activePosition\": \"left\", \"panes\": {"
               "\"left\": [{\"id\": \"L\", \"localDirectoryAbsolutePath\": \"" +
                   root / "home/left" +
                   "\"}], "
                   "\"right\": [{\"id\": \"R\", \"position\": false, \"localDirectoryAbsolutePath\": \"" +
                   root / "home/right" + "\"}]}}]}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    return startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                                QString::fromStdString(root / "home"));
}

TEST(TypedTargetCheck, CopyIntoAMissingFolderNamesTheFolder) {
    test::TempFolder root;
    root.write("home/left/file1.txt", "1");
    root.write("home/left/file2.txt", "2");
    fs::create_directories(root / "home/right");
    fs::create_directories(root / "home/made/top");
    root.write("home/made/top/inner.txt", "i");
    QProcess tar;
    tar.start("tar", {"-czf", QString::fromStdString(root / "home/left/arc1.tar.gz"), "-C",
                      QString::fromStdString(root / "home/made"), "top"});
    ASSERT_TRUE(tar.waitForFinished(waitLimitMs) && tar.exitCode() == 0);

    Program program;
    const QString window = startWithPanes(program, root);
    ASSERT_FALSE(window.isEmpty());

    struct Case {
        const char* name;
        std::string typed;
    };
    const Case cases[] = {
        {"missing-folder", root / "home/right/nodir"},
        // The program's own text for top inside the archive, as Copy Paths gives it.
        {"archive-location", root / "home/left/arc1.tar.gz" + "!//top"},
    };
    // Rows: the go-up row, arc1.tar.gz, file1.txt and file2.txt, all three files selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pressKeys({"Home", "ctrl+a", "F5"}));
        ASSERT_TRUE(waitFor([&] { return promptWindows(program, window).size() == 1; })) << "no prompt";
        const QString prompt = promptWindows(program, window).value(0);
        ASSERT_TRUE(pressKey("ctrl+a"));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(c.typed)}));
        ASSERT_TRUE(pressKey("Return"));
        QString alert;
        ASSERT_TRUE(waitFor([&] {
            for (const QString& other : promptWindows(program, window))
                if (other != prompt)
                    alert = other;
            return !alert.isEmpty();
        })) << "no alert";
        saveScreenshot(QStringLiteral("typed-target-%1.png").arg(c.name));
        // Return answers with the default (Skip): the other files go to the same folder and are skipped
        // with it, so no further alert comes.
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", alert}));
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(programWindowsBecome(program, 1)) << "an alert for each file";
        while (promptWindows(program, window).size() > 0) {
            ASSERT_TRUE(xdotool({"windowfocus", "--sync", promptWindows(program, window).value(0)}));
            ASSERT_TRUE(pressKey("Escape"));
        }
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    }
    EXPECT_FALSE(fs::exists(root / "home/right/nodir"));
    EXPECT_TRUE(fs::exists(root / "home/left/file1.txt"));
    EXPECT_TRUE(fs::exists(root / "home/left/file2.txt"));
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

TEST(TypedTargetCheck, QuickSelectTextEndsWhenAPromptTakesTheKeys) {
    test::TempFolder root;
    root.write("home/left/Documents/d.txt", "d");
    root.write("home/left/Music/m.txt", "m");
    root.write("home/left/Pictures/p.txt", "p");
    fs::create_directories(root / "home/right");

    Program program;
    const QString window = startWithPanes(program, root);
    ASSERT_FALSE(window.isEmpty());

    // "Docu" puts the cursor on Documents; F5 and Return copy it to the right.
    ASSERT_TRUE(typeText("Docu"));
    ASSERT_TRUE(pressKey("F5"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no copy prompt";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    EXPECT_TRUE(waitFor([&] { return fs::exists(root / "home/right/Documents/d.txt"); }));
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    // "Musi" is a new query: F6 and Return move Music, not Documents.
    ASSERT_TRUE(typeText("Musi"));
    saveScreenshot("quick-select-after-prompt.png");
    ASSERT_TRUE(pressKey("F6"));
    ASSERT_TRUE(programWindowsBecome(program, 2)) << "no move prompt";
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(waitFor([&] { return fs::exists(root / "home/right/Music/m.txt"); }))
        << "Music was not moved";
    EXPECT_TRUE(fs::exists(root / "home/left/Documents/d.txt"));
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// Sets the X server's keyboard layout; false when setxkbmap fails.
bool setLayout(const QString& layout) {
    QProcess setxkbmap;
    setxkbmap.start("setxkbmap", {"-layout", layout});
    return setxkbmap.waitForFinished(waitLimitMs) && setxkbmap.exitStatus() == QProcess::NormalExit &&
           setxkbmap.exitCode() == 0 && answered();
}

// "руддщ" is what the keys h, e, l, l, o give in the Russian layout: quick select finds hello.txt with
// them (hat.txt, first in the list, takes only the first key's "h"), as Copy Path (Ctrl+Alt+C) of the
// cursor row shows. The keys are typed with the Russian layout active, as a person types them: xdotool
// then finds each letter on its key, without remapping a spare key for it.
TEST(TypedTargetCheck, QuickSelectFindsALatinNameTypedInTheRussianLayout) {
    test::TempFolder root;
    for (const char* name :
         {"home/left/apple.txt", "home/left/hat.txt", "home/left/hello.txt", "home/left/zebra.txt"})
        root.write(name, "1");
    fs::create_directories(root / "home/right");

    Program program;
    const QString window = startWithPanes(program, root);
    ASSERT_FALSE(window.isEmpty());

    const auto cursorPathBecomes = [](const std::string& path) {
        const QString expected = QString::fromStdString(path);
        return waitFor([&] {
            pressKey("ctrl+alt+c");
            return waitFor([&] { return QGuiApplication::clipboard()->text() == expected; }, 500);
        });
    };
    // The rows are listed once End reaches the last of them.
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(cursorPathBecomes(root / "home/left/zebra.txt"));
    ASSERT_TRUE(setLayout("ru"));
    const bool typed = typeText(QString::fromUtf8("руддщ"));
    const bool usBack = setLayout("us");
    ASSERT_TRUE(typed);
    ASSERT_TRUE(usBack);
    const bool found = cursorPathBecomes(root / "home/left/hello.txt");
    saveScreenshot("quick-select-russian-layout.png");
    EXPECT_TRUE(found) << "the cursor is on " << QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
