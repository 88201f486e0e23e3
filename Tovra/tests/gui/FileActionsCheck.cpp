// The file actions in the built program, from the keyboard: the left pane on src, the right pane on dst.
// F5 and F6 copy and move into dst, F2 renames, F7 and Shift+F4 make a folder path and a file, Delete
// moves to the trash (in the data folder), Shift+Delete deletes, Ctrl+R says "List was updated.",
// Alt+F9 is refused without an archive plug-in, Shift+F5 duplicates, Ctrl+Alt+L links, Ctrl+C and Ctrl+V
// copy across, Ctrl+Alt+C copies a path; a name that is not UTF-8 reaches the clipboard only as an address.
#include "GuiCheck.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <string>
#include <system_error>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

TEST(FileActionsCheck, KeysCopyMoveRenameMakeTrashDeleteAndRefresh) {
    test::TempFolder root;
    for (const char* name : {"x.txt", "y.txt", "z.txt"})
        root.write(std::string("home/src/") + name, name);
    fs::create_directories(root / "home/dst");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    addListingProbe(root.path());
    const QString home = QString::fromStdString(root / "home");

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())), home);
    ASSERT_FALSE(window.isEmpty());

    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    const auto onDisk = [&](const std::string& relative) {
        return waitFor([&] { return fs::exists(root / relative); });
    };
    const auto goneFromDisk = [&](const std::string& relative) {
        return waitFor([&] { return !fs::exists(root / relative); });
    };
    const auto type = [&](const char* text) { return xdotool({"type", "--delay", "40", text}); };
    // Keys pick rows by position once the pane on a folder lists these rows.
    const auto lists = [&](const std::string& folder, const QStringList& rows) -> testing::AssertionResult {
        if (awaitFileEvents([&] { return listed(root.path(), root / folder) == rows; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << folder << " lists " << listed(root.path(), root / folder).join(", ").toStdString();
    };
    // A prompt or an alert is a window of its own beside the main window.
    const auto sheetShown = [&] { return programWindowsBecome(program, 2); };

    // Rows are reached from the last one: a refresh that lands between two keys keeps the cursor on its file,
    // but one on the go-up row moves to the first file.
    // Home lists dst and src below the go-up row: the right pane enters dst, the left one src.
    for (const char* key : {"Tab", "End", "Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("dst)")) << title.toStdString();
    for (const char* key : {"Tab", "End", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("src)")) << title.toStdString();

    // F5 asks with dst as target; Return copies x.txt.
    for (const char* key : {"End", "Up", "Up", "F5"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("copy-prompt.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("home/dst/x.txt"));
    EXPECT_TRUE(fs::exists(root / "home/src/x.txt"));
    EXPECT_TRUE(lists("home/dst", {"..", "x.txt"}));

    // F6 on y.txt moves it.
    for (const char* key : {"End", "Up", "F6"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("home/dst/y.txt"));
    EXPECT_TRUE(goneFromDisk("home/src/y.txt"));
    EXPECT_TRUE(lists("home/src", {"..", "x.txt", "z.txt"}));

    // F2 on x.txt: a new name replaces the whole text.
    for (const char* key : {"End", "Up", "F2"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(type("renamed.txt"));
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("home/src/renamed.txt"));
    EXPECT_TRUE(goneFromDisk("home/src/x.txt"));

    // F7 makes n1/n2; Shift+F4 makes e.txt.
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(pressKey("F7"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(type("n1/n2"));
    saveScreenshot("new-folder.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("home/src/n1/n2"));
    EXPECT_TRUE(fs::is_directory(root / "home/src/n1/n2"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(pressKey("shift+F4"));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(type("e.txt"));
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("home/src/e.txt"));
    EXPECT_TRUE(lists("home/src", {"..", "n1", "e.txt", "renamed.txt", "z.txt"}));

    // Delete on n1 (folders first: n1, e.txt, renamed.txt, z.txt) asks, then moves it to the trash of the
    // data folder.
    for (const char* key : {"End", "Up", "Up", "Up", "Delete"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("delete-confirm.png");
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(onDisk("data/Trash/files/n1/n2"));
    EXPECT_TRUE(onDisk("data/Trash/info/n1.trashinfo"));
    EXPECT_TRUE(goneFromDisk("home/src/n1"));
    EXPECT_TRUE(lists("home/src", {"..", "e.txt", "renamed.txt", "z.txt"}));

    // Shift+Delete on e.txt deletes it for good.
    for (const char* key : {"End", "Up", "Up", "shift+Delete"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("Return"));
    EXPECT_TRUE(goneFromDisk("home/src/e.txt"));
    EXPECT_FALSE(fs::exists(root / "data/Trash/files/e.txt"));

    ASSERT_TRUE(pressKey("ctrl+r"));
    saveScreenshot("status-refresh.png");
    // No archive plug-in: Alt+F9 is refused in the status line.
    ASSERT_TRUE(pressKey("alt+F9"));
    saveScreenshot("status-messages.png");
    EXPECT_TRUE(lists("home/src", {"..", "renamed.txt", "z.txt"}));

    // Shift+F5 duplicates renamed.txt beside itself; Ctrl+Alt+L and Return link the copy (the first row)
    // into dst.
    for (const char* key : {"End", "Up", "shift+F5"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_TRUE(onDisk("home/src/renamed (Copy).txt"));
    EXPECT_TRUE(lists("home/src", {"..", "renamed (Copy).txt", "renamed.txt", "z.txt"}));
    for (const char* key : {"End", "Up", "Up", "ctrl+alt+l"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("symlink-prompt.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::is_symlink(root / "home/dst/renamed (Copy).txt"); }));
    EXPECT_EQ(fs::read_symlink(root / "home/dst/renamed (Copy).txt"), "../src/renamed (Copy).txt");
    ASSERT_TRUE(programWindowsBecome(program, 1));

    // Ctrl+C on z.txt (the last row), then Tab and Ctrl+V in the right pane copy it across: the sheets
    // above gave the keyboard back to the list they came from.
    for (const char* key : {"End", "ctrl+c", "Tab", "ctrl+v"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_TRUE(onDisk("home/dst/z.txt"));
    EXPECT_TRUE(fs::exists(root / "home/src/z.txt"));
    EXPECT_TRUE(lists("home/dst", {"..", "renamed (Copy).txt", "x.txt", "y.txt", "z.txt"}));

    // Ctrl+Alt+C in the right pane puts the path of the pasted z.txt (its last row) on the X clipboard.
    for (const char* key : {"End", "ctrl+alt+c"})
        ASSERT_TRUE(pressKey(key));
    const QString path = QString::fromStdString(root / "home/dst/z.txt");
    QString clipboardText;
    EXPECT_TRUE(waitFor([&] {
        clipboardText = QGuiApplication::clipboard()->text();
        return clipboardText == path;
    })) << clipboardText.toStdString();
    saveScreenshot("clipboard-status.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// A name with a byte that is not UTF-8 never goes to the X clipboard as its look-alike (U+FFFD, another
// folder here): Ctrl+Alt+C refuses it and the clipboard keeps the path copied before; Ctrl+C gives the
// file's address with the byte kept and no text.
TEST(FileActionsCheck, ANameThatIsNotUtf8NeverReachesTheClipboardAsItsLookAlike) {
    test::TempFolder root;
    root.write("home/names/plain.txt", "plain");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    root.write("home/names/zz\xff", "bytes");
    fs::create_directories(root / "home/names/zz\xef\xbf\xbd");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    // Home lists names alone below the go-up row.
    QString title;
    ASSERT_TRUE(waitFor([&] {
        for (const char* key : {"End", "Return"})
            pressKey(key);
        return waitForTitleEnding(window, "names)", title, 3000);
    })) << title.toStdString();
    const auto clipboardBytes = [] { return QGuiApplication::clipboard()->text().toUtf8(); };

    // The rows: the go-up row, the look-alike folder, plain.txt and the file. The list loads in the
    // background: the keys go again until plain.txt's path comes.
    const QByteArray plain = QByteArray::fromStdString(root / "home/names/plain.txt");
    ASSERT_TRUE(waitFor([&] {
        for (const char* key : {"End", "Up", "ctrl+alt+c"})
            pressKey(key);
        return waitFor([&] { return clipboardBytes() == plain; }, 500);
    })) << clipboardBytes().toStdString()
        << saveScreenshot("clipboard-path-not-utf8-list.png").toStdString();

    // The program owns the clipboard, so what it gives now follows the key.
    for (const char* key : {"End", "ctrl+alt+c"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_EQ(clipboardBytes(), plain);
    EXPECT_FALSE(clipboardBytes().contains("\xef\xbf\xbd"));
    saveScreenshot("clipboard-path-not-utf8.png");

    ASSERT_TRUE(pressKey("ctrl+c"));
    QByteArray uris;
    EXPECT_TRUE(waitFor([&] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        uris = mime ? mime->data("text/uri-list") : QByteArray();
        return uris.contains("/names/zz%FF");
    })) << uris.toStdString();
    EXPECT_FALSE(clipboardBytes().contains("\xef\xbf\xbd")) << clipboardBytes().toStdString();
    EXPECT_FALSE(uris.contains("%EF%BF%BD"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// A name with a line feed beside the name it would read as: Ctrl+Alt+C on it is refused (the clipboard
// keeps the path copied before, never a path that reads as two, neither of them the file); the screenshot
// shows the two rows drawn apart.
TEST(FileActionsCheck, ANameWithALineBreakIsDrawnApartAndNeverCopiedAsTwoPaths) {
    test::TempFolder root;
    root.write("home/names/new\nline.txt", "with a line feed");
    root.write("home/names/newline.txt", "plain");
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    ASSERT_TRUE(waitFor([&] {
        for (const char* key : {"End", "Return"})
            pressKey(key);
        return waitForTitleEnding(window, "names)", title, 3000);
    })) << title.toStdString();
    const auto clipboardBytes = [] { return QGuiApplication::clipboard()->text().toUtf8(); };

    // The rows: the go-up row, "new<LF>line.txt" (a line feed orders before letters), newline.txt.
    const QByteArray plain = QByteArray::fromStdString(root / "home/names/newline.txt");
    ASSERT_TRUE(waitFor([&] {
        for (const char* key : {"End", "ctrl+alt+c"})
            pressKey(key);
        return waitFor([&] { return clipboardBytes() == plain; }, 500);
    })) << clipboardBytes().toStdString();
    for (const char* key : {"End", "Up", "ctrl+alt+c"})
        ASSERT_TRUE(pressKey(key));
    saveScreenshot("clipboard-path-line-break-refused.png");
    EXPECT_EQ(clipboardBytes(), plain);
    EXPECT_FALSE(clipboardBytes().contains('\n'));

    // The two names one above the other, the cursor on neither.
    ASSERT_TRUE(pressKey("Home"));
    saveScreenshot("names-line-break-drawn.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// The program's visible windows other than the main window.
QStringList otherWindows(const QProcess& program, const QString& main) {
    QStringList others;
    for (const QString& window :
         xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
             .split('\n', Qt::SkipEmptyParts))
        if (window != main)
            others << window;
    return others;
}

// F5 on a folder that holds an unreadable folder (mode 0000): the copy asks "Can't access "locked"", and
// Return (Skip) goes on without it. Nothing stands for the skipped folder: no empty dst/d/locked, and the
// right pane lists d without it. Root reads every folder, so the check runs as an ordinary user.
TEST(FileActionsCheck, ASkippedUnreadableFolderLeavesNoEmptyCopyAsOrdinaryUser) {
    TOVRA_SKIP_AS_ROOT();
    test::TempFolder root;
    root.write("home/src/d/a.txt", "a");
    root.write("home/src/d/locked/secret", "s");
    fs::create_directories(root / "home/dst");
    fs::permissions(root / "home/src/d/locked", fs::perms::none);
    // Readable again before the folder is removed, however the check ends.
    const std::shared_ptr<void> unlock(nullptr, [&](void*) {
        std::error_code ignored;
        fs::permissions(root / "home/src/d/locked", fs::perms::owner_all, ignored);
    });
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    addListingProbe(root.path());

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };

    // Home lists dst and src below the go-up row: the right pane enters dst, the left one src, whose one
    // row below the go-up row is d.
    for (const char* key : {"Tab", "End", "Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("dst)")) << title.toStdString();
    for (const char* key : {"Tab", "End", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("src)")) << title.toStdString();
    ASSERT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), root / "home/src") == QStringList{"..", "d"};
    }));

    // F5 and Return start the copy; its question comes as a window of its own, after the prompt.
    for (const char* key : {"End", "F5"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(waitFor([&] { return !otherWindows(program, window).isEmpty(); }));
    const QString prompt = otherWindows(program, window).value(0);
    ASSERT_TRUE(pressKey("Return"));
    QString question;
    ASSERT_TRUE(waitFor([&] {
        for (const QString& other : otherWindows(program, window))
            if (other != prompt)
                question = other;
        return !question.isEmpty();
    })) << "no question about locked";
    saveScreenshot("copy-unreadable-folder-question.png");
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", question}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(waitFor([&] { return fs::exists(root / "home/dst/d/a.txt"); }));

    // The right pane enters dst/d once the copy is done: a.txt and nothing for locked.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), root / "home/dst") == QStringList{"..", "d"};
    }));
    for (const char* key : {"End", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("d)")) << title.toStdString();
    EXPECT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), root / "home/dst/d") == QStringList{"..", "a.txt"};
    })) << listed(root.path(), root / "home/dst/d").join(", ").toStdString();
    saveScreenshot("copy-unreadable-folder-skipped.png");
    EXPECT_FALSE(fs::exists(root / "home/dst/d/locked"));
    EXPECT_TRUE(fs::exists(root / "home/src/d/locked"));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

// F5, F6 and Ctrl+V into a flattened view, and Shift+F5 in it, are refused as F7 there is, with an alert,
// and nothing lands in the folder underneath, which the view would never show; F5 into a disk-usage view
// copies, and the view shows the copy.
TEST(FileActionsCheck, WritesIntoAFlattenedViewAreRefusedTheDiskUsageShowsThem) {
    test::TempFolder root;
    root.write("home/many/a/f1.txt", "f1");
    root.write("home/many/b/f2.txt", "f2");
    root.write("home/src/new.txt", "n");
    root.write("home/dst/big.bin", std::string(9000, 'x'));
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n    \"Ctrl+Alt+F\": \"core.flatten\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const std::string home = root / "home";

    Program program;
    const QString window = startAndFocusProgram(
        program, programEnvironment(QString::fromStdString(root.path())), QString::fromStdString(home));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    const auto clipboardBytes = [] { return QGuiApplication::clipboard()->text().toUtf8(); };
    // End and Ctrl+Alt+C until the last row is the file: rows come from work in the background.
    const auto lastRowIs = [&](const std::string& path) {
        return waitFor([&] {
            for (const char* key : {"End", "ctrl+alt+c"})
                pressKey(key);
            return waitFor([&] { return clipboardBytes() == QByteArray::fromStdString(path); }, 500);
        });
    };

    // Home lists dst, many and src below the go-up row: the right pane enters src; the left one many, then
    // flattens it into a new tab, whose last row is b/f2.txt.
    for (const char* key : {"Tab", "End", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("src)")) << title.toStdString();
    for (const char* key : {"Tab", "End", "Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("many)")) << title.toStdString();
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    ASSERT_TRUE(lastRowIs(home + "/many/b/f2.txt")) << clipboardBytes().toStdString();

    // From src: F5 and F6 (each with its prompt), then Ctrl+C and Ctrl+V in the view. Each ends in an
    // alert, which Return closes.
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(lastRowIs(home + "/src/new.txt")) << clipboardBytes().toStdString();
    const auto refused = [&](const QStringList& keys, const QString& prompted, const QString& screenshot) {
        for (const QString& key : keys)
            if (!pressKey(key))
                return false;
        QString sheet;
        if (!prompted.isEmpty()) {
            if (!waitFor([&] { return !otherWindows(program, window).isEmpty(); }))
                return false;
            sheet = otherWindows(program, window).value(0);
            if (!pressKey(prompted))
                return false;
        }
        QString alert;
        const bool shown = waitFor([&] {
            // The alert comes over the prompt, which closes once it was answered.
            for (const QString& other : otherWindows(program, window))
                if (other != sheet)
                    alert = other;
            return !alert.isEmpty();
        });
        saveScreenshot(screenshot);
        return shown && xdotool({"windowfocus", "--sync", alert}) && pressKey("Return") &&
               programWindowsBecome(program, 1) && xdotool({"windowfocus", "--sync", window});
    };
    EXPECT_TRUE(refused({"F5"}, "Return", "flattened-view-copy-refused.png"));
    EXPECT_TRUE(refused({"F6"}, "Return", "flattened-view-move-refused.png"));
    EXPECT_TRUE(refused({"End", "ctrl+c", "Tab", "ctrl+v"}, {}, "flattened-view-paste-refused.png"));
    // Shift+F5 on the view's last row, b/f2.txt, would put its copy in many/b, which the view never shows.
    ASSERT_TRUE(lastRowIs(home + "/many/b/f2.txt")) << clipboardBytes().toStdString();
    EXPECT_TRUE(refused({"shift+F5"}, {}, "flattened-view-duplicate-refused.png"));
    // Each refusal comes before a task would start, so nothing is on its way to many/ now.
    EXPECT_FALSE(fs::exists(home + "/many/new.txt"));
    EXPECT_TRUE(fs::exists(home + "/src/new.txt"));
    EXPECT_FALSE(fs::exists(home + "/many/b/f2 (Copy).txt"));

    // Go to Path turns the view's tab to dst, Ctrl+Alt+U opens its disk usage in a new tab, largest first.
    ASSERT_TRUE(pressKey("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return !otherWindows(program, window).isEmpty(); }));
    ASSERT_TRUE(pressKey("ctrl+a"));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", QString::fromStdString(home + "/dst")}));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("dst)")) << title.toStdString();
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(pressKey("ctrl+alt+u"));
    ASSERT_TRUE(lastRowIs(home + "/dst/big.bin")) << clipboardBytes().toStdString();
    // F5 from src copies new.txt into dst; the view shows it as its last, smallest row.
    for (const char* key : {"Tab", "End", "F5"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(waitFor([&] { return !otherWindows(program, window).isEmpty(); }));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(home + "/dst/new.txt"); }));
    ASSERT_TRUE(pressKey("Tab"));
    EXPECT_TRUE(lastRowIs(home + "/dst/new.txt")) << clipboardBytes().toStdString();
    saveScreenshot("disk-usage-view-copied.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
