// Kasbel in the built program: the module loads from the program's PlugIns folder, and Alt+F9
// ("core.extract") unpacks an archive beside it through the module's contributor, but not a zip file; a
// hostile archive writes nothing outside the folder it is extracted to.
#include "GuiCheck.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Tovra/tests/TempFolder.h"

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
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);

    QProcess program;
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
    EXPECT_TRUE(
        waitFor([&] { return fs::exists(docs / "latest") && archiveCheckTree(docs) == expected; }, 15000));
    settle(500);
    saveScreenshot("archive-pane.png");

    const auto evil = fs::path(root / "home/evil");
    const auto before = archiveCheckTree(root.path(), evil);
    // Rows now: the go-up row, docs, docs.tar.bz2, evil.tar, notes.zip. Zip is not among the archives
    // offered, so Alt+F9 on notes.zip extracts nothing; on evil.tar it extracts evil.
    for (const char* key : {"End", "alt+F9", "Up", "alt+F9"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(waitFor([&] { return fs::exists(fs::symlink_status(evil / "l")); }, 15000));
    settle(500);
    EXPECT_EQ(archiveCheckTree(root.path(), evil), before);
    const auto extracted = archiveCheckTree(evil);
    EXPECT_EQ(extracted.at("x"), "file x");
    EXPECT_EQ(extracted.at("etc/z"), "file z");
    EXPECT_EQ(extracted.at("out"), "link etc/passwd");
    EXPECT_FALSE(extracted.contains("l/owned"));
    EXPECT_FALSE(fs::exists(root / "home/notes"));
    saveScreenshot("archive-evil.png");

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return program.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tovra::gui
