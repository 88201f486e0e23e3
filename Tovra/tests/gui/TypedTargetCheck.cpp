// Typed targets and typed names around prompts in the built program. F5 of every file into a folder that
// does not exist, and into the location text of a folder inside an archive, ends in one alert about the
// target folder (not one per source, each blaming a source that is there); nothing is copied anywhere.
// Quick-select text typed before a prompt or a pop-up menu ends when it takes the keys: what is typed
// afterwards starts a new query. A copy into a link that leads to no folder, a folder of an open archive or a
// folder that cannot be reached says so, naming that target. Letters typed with the Russian layout find the
// Latin name on the same keys.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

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
    startHelper(tar, "tar",
                {"-czf", QString::fromStdString(root / "home/left/arc1.tar.gz"), "-C",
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

// A copy into a link that leads to no folder, into a folder of an archive open in the other pane, or into
// a folder that cannot be reached names that target and the true reason, never the source that is there,
// and offers Retry only where a retry can succeed. (The unit tests assert the texts; here each alert's
// screenshot shows it, and the two alerts about one archive folder must look alike.)
TEST(TypedTargetCheck, CopyIntoLinksArchivesAndClosedFoldersSaysWhy) {
    test::TempFolder root;
    root.write("home/left/file2.txt", "2");
    root.write("home/notes.txt", "n");
    fs::create_directories(root / "home/made/top");
    fs::create_directories(root / "home/right");
    fs::create_directories(root / "home/locked/sub");
    fs::create_symlink("nowhere", root / "home/dangling.lnk");
    fs::create_symlink("notes.txt", root / "home/flink");
    root.write("home/made/top/inner.txt", "i");
    QProcess tar;
    startHelper(tar, "tar",
                {"-czf", QString::fromStdString(root / "home/right/arc1.tar.gz"), "-C",
                 QString::fromStdString(root / "home/made"), "top"});
    ASSERT_TRUE(tar.waitForFinished(waitLimitMs) && tar.exitCode() == 0);
    fs::permissions(root / "home/locked", fs::perms::none);
    const std::shared_ptr<void> unlock(nullptr, [&](void*) {
        std::error_code ignored;
        fs::permissions(root / "home/locked", fs::perms::owner_all, ignored);
    });

    // The title names the active pane's folder, so that the check sees where the right pane is.
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");

    Program program;
    const QString window = startWithPanes(program, root);
    ASSERT_FALSE(window.isEmpty());

    struct Case {
        const char* name;
        // The target typed over the proposed one (the other pane's folder) where not empty.
        std::string typed;
        // A retry can succeed: offered, and R presses it.
        bool retry;
        // What makes the target take the copy before R is pressed, and the copy a retry then makes. Where no
        // Retry is offered, R must make no copy all the same.
        std::function<void()> repair;
        std::string copy;
        // An earlier case whose alert this one's must look like, pixel for pixel: the same sentence and path.
        const char* looksLike = nullptr;
    };
    const auto nothing = [] {};
    std::vector<Case> cases = {
        // "… is a symbolic link to "nowhere", which does not exist."
        {"dangling-link", root / "home/dangling.lnk", true,
         [&] { fs::create_directories(root / "home/nowhere"); }, root / "home/nowhere/file2.txt"},
        // "… is a symbolic link to "notes.txt", which is not a folder." Made a folder, notes.txt would take
        // the copy: R does nothing.
        {"link-to-a-file", root / "home/flink", false,
         [&] {
             fs::remove(root / "home/notes.txt");
             fs::create_directories(root / "home/notes.txt");
         },
         root / "home/notes.txt/file2.txt"},
        // The program's own text for top inside the archive, typed while no pane has it open: "… is inside
        // the
        // archive "arc1.tar.gz", which can be read but not written to.", full path "…/arc1.tar.gz!//top".
        {"archive-location", root / "home/right/arc1.tar.gz" + "!//top", false, nothing, ""},
    };
    // Root passes the closed folder; an ordinary user cannot reach what is inside it ("… can't be reached:
    // Permission denied.").
    if (::geteuid() != 0)
        cases.push_back({"closed-folder", root / "home/locked/sub", true,
                         [&] { fs::permissions(root / "home/locked", fs::perms::owner_all); },
                         root / "home/locked/sub/file2.txt"});
    // The target the prompt proposes: the same folder, in the archive the other pane shows. The alert says
    // what the typed text's says.
    cases.push_back({"open-archive", "", false, nothing, "", "archive-location"});
    std::map<std::string, QImage> alerts;
    // Rows: the go-up row and file2.txt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.typed.empty()) {
            // The right pane opens the archive and goes into its folder top; the left one is active again.
            QString title;
            ASSERT_TRUE(pressKeys({"Tab", "Home", "Down", "Return"}));
            ASSERT_TRUE(waitForTitleEnding(window, "arc1.tar.gz!//)", title)) << title.toStdString();
            ASSERT_TRUE(pressKeys({"Home", "Down", "Return"}));
            ASSERT_TRUE(waitForTitleEnding(window, "arc1.tar.gz!//top)", title)) << title.toStdString();
            ASSERT_TRUE(pressKey("Tab"));
        }
        ASSERT_TRUE(pressKeys({"Home", "Down", "F5"}));
        ASSERT_TRUE(waitFor([&] { return promptWindows(program, window).size() == 1; })) << "no prompt";
        const QString prompt = promptWindows(program, window).value(0);
        if (!c.typed.empty()) {
            ASSERT_TRUE(pressKey("ctrl+a"));
            ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(c.typed)}));
        }
        ASSERT_TRUE(pressKey("Return"));
        QString alert;
        ASSERT_TRUE(waitFor([&] {
            for (const QString& other : promptWindows(program, window))
                if (other != prompt)
                    alert = other;
            return !alert.isEmpty();
        })) << "no alert";
        ASSERT_TRUE(windowAreaSettles(alert, {}, {}));
        alerts[c.name] = windowImage(alert);
        saveScreenshot(QStringLiteral("target-reason-%1.png").arg(c.name));
        if (c.looksLike) {
            EXPECT_EQ(alerts[c.name], alerts[c.looksLike])
                << "the alert does not say what " << c.looksLike << "'s does";
        }
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", alert}));
        c.repair();
        ASSERT_TRUE(pressKey("r"));
        if (c.retry) {
            EXPECT_TRUE(waitFor([&] { return fs::exists(c.copy); })) << "no Retry, or it failed";
            ASSERT_TRUE(programWindowsBecome(program, 1));
        } else {
            // Without Retry the alert stays; Return answers with its default, Skip.
            while (!promptWindows(program, window).isEmpty()) {
                ASSERT_TRUE(xdotool({"windowfocus", "--sync", promptWindows(program, window).value(0)}));
                ASSERT_TRUE(pressKey("Return"));
            }
            if (!c.copy.empty()) {
                EXPECT_FALSE(fs::exists(c.copy)) << "a Retry was offered";
            }
        }
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    }
    EXPECT_EQ(test::readFile(root / "home/left/file2.txt"), "2");
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

TEST(TypedTargetCheck, QuickSelectTextEndsWhenAPromptOrMenuTakesTheKeys) {
    test::TempFolder root;
    root.write("home/left/Documents/d.txt", "d");
    for (const char* name : {"Music1", "Music2", "Music3"})
        root.write("home/left/" + std::string(name) + "/m.txt", "m");
    fs::create_directories(root / "home/right");

    Program program;
    const QString window = startWithPanes(program, root);
    ASSERT_FALSE(window.isEmpty());

    struct Case {
        const char* name;
        // What takes the keys, and what gives them back.
        QString opens;
        QString closes;
        // The folder the next query names, which F6 must then move.
        const char* next;
    };
    const Case cases[] = {
        // The copy prompt: Return copies Documents to the right.
        {"prompt", "F5", "Return", "Music1"},
        {"file-menu", "shift+F10", "Escape", "Music2"},
        {"favorites-menu", "ctrl+d", "Escape", "Music3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Docu" puts the cursor on Documents.
        ASSERT_TRUE(typeText("Docu"));
        ASSERT_TRUE(pressKey(c.opens));
        ASSERT_TRUE(programWindowsBecome(program, 2)) << "nothing opened";
        ASSERT_TRUE(pressKey(c.closes));
        ASSERT_TRUE(programWindowsBecome(program, 1));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

        // "Musi" and the number is a new query: F6 and Return move that folder, not Documents.
        ASSERT_TRUE(typeText(QString("Musi") + c.next[5]));
        saveScreenshot(QStringLiteral("quick-select-after-%1.png").arg(c.name));
        ASSERT_TRUE(pressKey("F6"));
        ASSERT_TRUE(programWindowsBecome(program, 2)) << "no move prompt";
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(waitFor([&] {
            return fs::exists(root / ("home/right/" + std::string(c.next) + "/m.txt"));
        })) << c.next
            << " was not moved";
        ASSERT_TRUE(programWindowsBecome(program, 1));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(fs::exists(root / "home/left/Documents/d.txt")) << "Documents was moved";
    }
    EXPECT_TRUE(fs::exists(root / "home/right/Documents/d.txt"));
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// Sets the X server's keyboard layout; false when setxkbmap fails.
bool setLayout(const QString& layout) {
    QProcess setxkbmap;
    startHelper(setxkbmap, "setxkbmap", {"-layout", layout});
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

// A Cyrillic query that a Cyrillic name matches never reaches a Latin name through the layout's translation
// ("д" is on the key of l, "ю" on the key of the full stop).
TEST(TypedTargetCheck, QuickSelectTranslatesOnlyWhenNoNameOfTheListMatches) {
    test::TempFolder root;
    for (const char* name : {"a.txt", "list.txt", "Документ.txt", "дом.txt", "ёлка.txt", "юла.txt"})
        root.write(std::string("home/left/") + name, "1");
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
    ASSERT_TRUE(pressKey("End"));
    ASSERT_TRUE(cursorPathBecomes(root / "home/left/юла.txt"));
    ASSERT_TRUE(setLayout("ru"));
    const bool typed = typeText(QString::fromUtf8("д"));
    const bool usBack = setLayout("us");
    ASSERT_TRUE(typed);
    ASSERT_TRUE(usBack);
    const bool found = cursorPathBecomes(root / "home/left/Документ.txt");
    saveScreenshot("quick-select-russian-list.png");
    EXPECT_TRUE(found) << "the cursor is on " << QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
