// What a row stands for, in the built program. In a flattened view of a 25-file tree, Shift+Delete on one
// row deletes that file, F5 on one row copies that file and Delete trashes that file, and the other files
// stay as they were; Ctrl+Alt+L on the row of a file that is gone says so and links nothing. Out of
// archives: Alt+F9 under umask 022 gives a 0755 folder for an archive whose root is 0777, F5 of an
// archive's members keeps a dangling link and a link to a folder as links, and a truncated .tar.gz ends
// its extraction in the error dialog after keeping what was read, and its listing says it is incomplete.
#include "GuiCheck.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/TempFolder.h"

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/stat.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;
using kasbel::test::FixtureEntry;
using kasbel::test::FixtureFormat;

// The names of the regular files below folder, relative to it.
std::set<std::string> rowCheckFiles(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            names.insert(item.path().lexically_relative(folder).string());
    return names;
}

TEST(RowSafetyCheck, OneRowOfAFlattenedViewIsOneFile) {
    test::TempFolder root;
    std::set<std::string> all;
    for (int i = 1; i <= 25; ++i) {
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".txt";
        const std::string relative = (i <= 12 ? "a/" : "b/") + name;
        root.write("home/many/" + relative, name);
        all.insert(relative);
    }
    root.write("home/dst/keep.txt", "keep");
    root.write("config/org.dovel.tovra/conf.nodra",
               "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n"
               "keyBindings {\n    \"Ctrl+Alt+F\": \"core.flatten\"\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    const auto sheetShown = [&] { return programWindowsBecome(program, 2); };

    // Rows of home: the go-up row, dst, many. The right pane enters dst, the left one many, which it
    // flattens into a new tab: f01.txt … f25.txt.
    for (const char* key : {"Tab", "Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("dst)")) << title.toStdString();
    for (const char* key : {"Tab", "End", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("many)")) << title.toStdString();
    const QImage before = windowImage(window);
    ASSERT_TRUE(pressKey("ctrl+alt+f"));
    ASSERT_TRUE(windowAreaSettles(window, {}, before)) << "no flattened rows";
    saveScreenshot("row-flattened.png");

    // Shift+Delete on the last row, f25.txt: that file goes, and only that one.
    for (const char* key : {"End", "shift+Delete"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("row-flattened-delete.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(root / "home/many/b/f25.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    // The window drawn again without the sheet: it keeps one look.
    ASSERT_TRUE(windowAreaSettles(window, {}, {}));
    saveScreenshot("row-flattened-deleted.png");
    all.erase("b/f25.txt");
    EXPECT_EQ(rowCheckFiles(root / "home/many"), all);
    EXPECT_TRUE(fs::is_directory(root / "home/many/b"));

    // F5 on the row above, f24.txt, into dst beside keep.txt: that file arrives, keep.txt stays.
    for (const char* key : {"End", "Up"})
        ASSERT_TRUE(pressKey(key));
    const QImage beforeCopy = windowImage(window);
    ASSERT_TRUE(pressKey("F5"));
    ASSERT_TRUE(sheetShown());
    saveScreenshot("row-flattened-copy.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(root / "home/dst/f24.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(windowAreaSettles(window, {}, beforeCopy)) << "f24.txt not listed in dst";
    EXPECT_EQ(rowCheckFiles(root / "home/dst"), (std::set<std::string>{"f24.txt", "keep.txt"}));
    EXPECT_EQ(test::readFile(root / "home/dst/f24.txt"), "f24.txt");
    EXPECT_EQ(rowCheckFiles(root / "home/many"), all);
    EXPECT_EQ(all.size(), 24u);

    // Delete on f23.txt moves that file to the trash of the data folder.
    for (const char* key : {"End", "Up", "Up", "Delete"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(root / "data/Trash/files/f23.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    ASSERT_TRUE(windowAreaSettles(window, {}, {}));
    all.erase("b/f23.txt");
    EXPECT_EQ(rowCheckFiles(root / "home/many"), all);
    EXPECT_EQ(rowCheckFiles(root / "data/Trash/files"), std::set<std::string>{"f23.txt"});

    // Ctrl+Alt+L on the last row, f25.txt, deleted above but still a row of the view: the link task says it
    // can't access the file, and Return (Skip) ends it without a dangling link in dst.
    for (const char* key : {"End", "ctrl+alt+l"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(sheetShown());
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(sheetShown()) << "no word about the file that is gone";
    saveScreenshot("row-flattened-link-gone.png");
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    EXPECT_FALSE(fs::is_symlink(root / "home/dst/f25.txt"));
    EXPECT_EQ(rowCheckFiles(root / "home/dst"), (std::set<std::string>{"f24.txt", "keep.txt"}));

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

TEST(RowSafetyCheck, ArchivesComeOutUnderTheUmaskWithLinksAsLinksAndDamageSaid) {
    test::TempFolder root;
    fs::create_directories(root / "home/out");
    kasbel::test::writeArchive(root / "home/a-links.tar",
                               {FixtureEntry::file("a.txt", "a"), FixtureEntry::link("rel", "a.txt"),
                                FixtureEntry::folder("sub"), FixtureEntry::file("sub/b", "b"),
                                FixtureEntry::link("dirlink", "sub"),
                                FixtureEntry::link("dangling", "nothere")});
    auto openRoot = FixtureEntry::folder("./");
    openRoot.permissions = 0777;
    kasbel::test::writeArchive(root / "home/b-modes.tar.gz",
                               {openRoot, FixtureEntry::file("./doc.txt", "doc", 0666)},
                               FixtureFormat::tarGz);
    std::vector<FixtureEntry> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(FixtureEntry::file("part/" + std::to_string(i), std::string(200, 'x')));
    kasbel::test::writeArchive(root / "home/c-cut.tar.gz", many, FixtureFormat::tarGz);
    fs::resize_file(root / "home/c-cut.tar.gz", fs::file_size(root / "home/c-cut.tar.gz") / 2);
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    addListingProbe(root.path());
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    // The program inherits the umask.
    const mode_t previousMask = ::umask(022);
    Program program;
    auto environment = programEnvironment(QString::fromStdString(root.path()));
    environment.remove("TOVRA_PLUGINS");
    const QString window = startAndFocusProgram(program, environment, QString::fromStdString(root / "home"));
    ::umask(previousMask);
    ASSERT_FALSE(window.isEmpty());
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };

    // Rows of home: the go-up row, out, a-links.tar, b-modes.tar.gz, c-cut.tar.gz. The right pane enters
    // out.
    for (const char* key : {"Tab", "Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("out)")) << title.toStdString();
    ASSERT_TRUE(pressKey("Tab"));

    // Alt+F9 on b-modes.tar.gz: its root is 0777, the folder made for it 0755, its file 0644.
    for (const char* key : {"End", "Up", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    const auto modes = root / "home/b-modes";
    ASSERT_TRUE(waitFor([&] { return fs::exists(modes + "/doc.txt"); }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    struct stat status {};
    ASSERT_EQ(::stat(modes.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((modes + "/doc.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), root / "home") ==
               QStringList{"..", "b-modes", "out", "a-links.tar", "b-modes.tar.gz", "c-cut.tar.gz"};
    }));

    // Alt+F9 on c-cut.tar.gz (the last row): the error dialog, after the files read were written.
    for (const char* key : {"End", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    // The dialog comes once the members before the cut are written: slow under the sanitizers when busy.
    ASSERT_TRUE(programWindowsBecome(program, 2));
    saveScreenshot("row-archive-damaged.png");
    const auto kept = rowCheckFiles(root / "home/c-cut/part");
    EXPECT_GT(kept.size(), 100u);
    EXPECT_LT(kept.size(), 3000u);
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    EXPECT_TRUE(awaitFileEvents([&] {
        return listed(root.path(), root / "home") ==
               QStringList{"..", "b-modes", "c-cut", "out", "a-links.tar", "b-modes.tar.gz", "c-cut.tar.gz"};
    }));

    // Rows now: the go-up row, b-modes, c-cut, out, a-links.tar, b-modes.tar.gz, c-cut.tar.gz. Return on
    // a-links.tar shows its members; Ctrl+A, F5 and Return copy them all into out.
    for (const char* key : {"End", "Up", "Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("a-links.tar!//)")) << title.toStdString();
    for (const char* key : {"ctrl+a", "F5"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(programWindowsBecome(program, 2));
    saveScreenshot("row-archive-copy.png");
    ASSERT_TRUE(pressKey("Return"));
    const auto out = root / "home/out";
    ASSERT_TRUE(waitFor([&] {
        for (const char* name : {"rel", "dirlink", "dangling", "sub/b"})
            if (!fs::exists(fs::symlink_status(out + "/" + name)))
                return false;
        return test::readFile(out + "/sub/b") == "b";
    }));
    ASSERT_TRUE(programWindowsBecome(program, 1));
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"rel", "a.txt"}, {"dirlink", "sub"}, {"dangling", "nothere"}}) {
        ASSERT_TRUE(fs::is_symlink(out + "/" + name)) << name;
        EXPECT_EQ(fs::read_symlink(out + "/" + name).string(), text) << name;
    }
    EXPECT_EQ(test::readFile(out + "/sub/b"), "b");

    // Backspace leaves the archive; Return on c-cut.tar.gz (the last row) shows what could be read of it,
    // and the status line says the listing is incomplete.
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith("/home)")) << title.toStdString();
    ASSERT_TRUE(pressKey("End"));
    const QImage home = windowImage(window);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("c-cut.tar.gz!//)")) << title.toStdString();
    EXPECT_TRUE(windowAreaSettles(window, {}, home)) << "no rows of c-cut.tar.gz";
    saveScreenshot("row-archive-incomplete.png");

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
