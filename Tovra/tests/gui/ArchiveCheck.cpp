// Kasbel in the built program: the module loads from the program's PlugIns folder, and Alt+F9
// ("core.extract") unpacks an archive beside it through the module's contributor, a zip file as the others;
// a hostile archive writes nothing outside the folder it is extracted to. Return shows an archive (a zip
// too) as a folder whose members F5 copies out, Backspace leaves it, and Shift+Return offers "Show Archive
// Contents".
#include "GuiCheck.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/TempFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;
using kasbel::test::FixtureEntry;
using kasbel::test::FixtureFormat;

// Every item below root except those below skip, with its content or link text.
std::map<std::string, std::string> archiveCheckTree(const fs::path& root, const fs::path& skip = {}) {
    std::map<std::string, std::string> items;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        std::string description = "folder";
        if (it->is_symlink())
            description = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            description = "file " + test::readFile(it->path().string());
        items[it->path().lexically_relative(root).string()] = description;
    }
    return items;
}

TEST(ArchiveCheck, AltF9ExtractsThroughTheArchiveModuleAndNothingEscapes) {
    test::TempFolder root;
    fs::create_directories(root / "home");
    fs::create_directories(root / "sentinel");
    root.write("sentinel/keep", "untouched");
    kasbel::test::writeArchive(
        root / "home/docs.tar.bz2",
        {FixtureEntry::folder("guide"), FixtureEntry::file("guide/intro.txt", "Welcome\n"),
         FixtureEntry::file("readme.md", "# Docs\n"), FixtureEntry::link("latest", "guide")},
        FixtureFormat::tarBz2);
    kasbel::test::writeArchive(root / "home/evil.tar",
                               {FixtureEntry::file("../../x", "x"), FixtureEntry::file("/etc/z", "z"),
                                FixtureEntry::link("out", "/etc/passwd"),
                                FixtureEntry::link("l", root / "sentinel"),
                                FixtureEntry::file("l/owned", "owned")});
    kasbel::test::writeArchive(root / "home/notes.zip", {FixtureEntry::file("note.txt", "zip")},
                               FixtureFormat::zip);
    const std::string sunset("\x89PNG\r\n\x1a\n\0sunset", 15);
    kasbel::test::writeArchive(root / "home/photos.tar.gz",
                               {FixtureEntry::folder("album"), FixtureEntry::file("album/sunset.bin", sunset),
                                FixtureEntry::file("photo.bin", "photo"),
                                FixtureEntry::link("latest", "album")},
                               FixtureFormat::tarGz);
    root.write("config/org.dovel.tovra/conf.nodra", "behavior {\n    setCurrentPathAsWindowTitle: true\n}\n");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    addListingProbe(root.path());

    Program program;
    auto environment = programEnvironment(QString::fromStdString(root.path()));
    environment.remove("TOVRA_PLUGINS");
    const QString window = startAndFocusProgram(program, environment, QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());

    // Rows: the go-up row, docs.tar.bz2, evil.tar, notes.zip.
    for (const char* key : {"Home", "Down", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    const auto docs = fs::path(root / "home/docs");
    const std::map<std::string, std::string> expected = {{"guide", "folder"},
                                                         {"guide/intro.txt", "file Welcome\n"},
                                                         {"readme.md", "file # Docs\n"},
                                                         {"latest", "link guide"}};
    EXPECT_TRUE(waitFor([&] { return fs::exists(docs / "latest") && archiveCheckTree(docs) == expected; }));
    saveScreenshot("archive-pane.png");

    const auto evil = fs::path(root / "home/evil");
    // Outside evil, but for the listing probe's files, which follow the panes.
    const auto outsideEvil = [&] {
        auto items = archiveCheckTree(root.path(), evil);
        std::erase_if(items, [](const auto& item) { return item.first.starts_with("listings"); });
        return items;
    };
    const auto before = outsideEvil();
    // Rows now: the go-up row, docs, docs.tar.bz2, evil.tar, notes.zip, photos.tar.gz: Alt+F9 on evil.tar
    // extracts evil.
    for (const char* key : {"End", "Up", "Up", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(waitFor([&] { return fs::exists(fs::symlink_status(evil / "l")); }));
    // The entry after l must write nothing, and nothing outside the program shows the extraction ended.
    settle(500);
    EXPECT_EQ(outsideEvil(), before);
    const auto extracted = archiveCheckTree(evil);
    EXPECT_EQ(extracted.at("x"), "file x");
    EXPECT_EQ(extracted.at("etc/z"), "file z");
    EXPECT_EQ(extracted.at("out"), "link etc/passwd");
    EXPECT_FALSE(extracted.contains("l/owned"));
    saveScreenshot("archive-evil.png");

    // A zip extracts as the others do: notes.zip is the row above the last.
    for (const char* key : {"End", "Up", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_TRUE(waitFor([&] {
        return archiveCheckTree(root / "home/notes") ==
               std::map<std::string, std::string>{{"note.txt", "file zip"}};
    }));

    // Return on notes.zip (the cursor stays on it) shows its one member, and Backspace leaves it.
    QString title;
    const auto titleEndsWith = [&](const QString& end) { return waitForTitleEnding(window, end, title); };
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("/home/notes.zip!//)")) << title.toStdString();
    saveScreenshot("archive-zip.png");
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith("/home)")) << title.toStdString();

    // Return on photos.tar.gz (the last row) shows its members; the first is the folder album, whose one
    // file F5 copies out to the other pane's folder. Backspace's list puts the cursor back on notes.zip when
    // it arrives: End is pressed until Copy Path shows photos.tar.gz.
    const QString photos = QString::fromStdString(root / "home/photos.tar.gz");
    ASSERT_TRUE(waitFor([&] {
        pressKeys({"End", "ctrl+alt+c"});
        return waitFor([&] { return QGuiApplication::clipboard()->text() == photos; }, 500);
    })) << "the cursor is on "
        << QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(titleEndsWith("/home/photos.tar.gz!//)")) << title.toStdString();
    saveScreenshot("archive-open.png");
    for (const char* key : {"Home", "Down", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(titleEndsWith("photos.tar.gz!//album)")) << title.toStdString();
    for (const char* key : {"Home", "Down", "F5", "Return"})
        ASSERT_TRUE(pressKey(key));
    EXPECT_TRUE(waitFor([&] { return test::readFile(root / "home/sunset.bin") == sunset; }));

    // Backspace twice leaves the archive with the cursor on it: Shift+Return offers "Show Archive
    // Contents" for it, which shows the archive again.
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith("photos.tar.gz!//)")) << title.toStdString();
    ASSERT_TRUE(pressKey("BackSpace"));
    ASSERT_TRUE(titleEndsWith("/home)")) << title.toStdString();
    ASSERT_TRUE(pressKey("shift+Return"));
    saveScreenshot("open-with-archive.png");
    ASSERT_TRUE(pressKeys({"S", "h", "o", "w", "Return"}));
    ASSERT_TRUE(titleEndsWith("/home/photos.tar.gz!//)")) << title.toStdString();

    ASSERT_TRUE(program.endsOnSignal(SIGTERM));
}

} // namespace
} // namespace tovra::gui
