// "core.compress" in the built program over a temporary home: the cursor on notes.txt, Alt+F5 shows the
// name prompt and Return takes its proposal. Without a compressor the archive error comes up and Escape
// (Abort) leaves no file behind; the same keys in a build with a test compressor put notes.txt.zip in the
// folder.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

namespace tovra::gui {
namespace {

class CompressCheck : public testing::Test {
protected:
    CompressCheck() {
        root.write("home/notes.txt", "some notes");
        std::filesystem::create_directories(root / "run");
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    }

    // Starts the build in the home folder (its window opens there) and focuses its window.
    void start(ProgramBuild build) {
        ASSERT_TRUE(startProgram(program, programEnvironment(QString::fromStdString(root.path())),
                                 QString::fromStdString(root / "home"), {}, build));
        window = processWindow(program);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(answered(window));
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    }

    int visibleWindows() const {
        const auto found =
            xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        return int(found.split('\n', Qt::SkipEmptyParts).size());
    }
    bool windowsBecome(int count) {
        return waitFor([&] { return visibleWindows() == count; });
    }

    // The temporary files of the compress chain left in the caches folder.
    std::vector<std::string> leftTemporaries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(root / "cache/org.dovel.tovra", ignored))
            if (entry.path().filename().string().starts_with("compress"))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The cursor on notes.txt (the one entry below the go-up row), then Alt+F5.
    void openPrompt() {
        ASSERT_TRUE(pressKeys({"Home", "Down", "alt+F5"}));
        ASSERT_TRUE(windowsBecome(2)) << "no prompt";
        ASSERT_TRUE(answered());
    }

    void quit() { ASSERT_TRUE(program.endsOnSignal(SIGTERM)); }

    test::TempFolder root;
    Program program;
    QString window;
};

TEST_F(CompressCheck, WithoutACompressorTheErrorLeavesNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(start(ProgramBuild::standard));
    ASSERT_NO_FATAL_FAILURE(openPrompt());
    saveScreenshot("compress-prompt.png");
    ASSERT_TRUE(pressKey("Return"));
    // The prompt goes, the archive error comes.
    ASSERT_TRUE(windowsBecome(2)) << "no error dialog";
    saveScreenshot("compress-error.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(windowsBecome(1));
    EXPECT_TRUE(waitFor([&] { return leftTemporaries().empty(); }));
    EXPECT_EQ(leftTemporaries(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(root / "home/notes.txt.zip"));
    EXPECT_EQ(test::readFile(root / "home/notes.txt"), "some notes");
    quit();
}

TEST_F(CompressCheck, WithATestCompressorTheArchiveLandsInTheFolder) {
    ASSERT_NO_FATAL_FAILURE(start(ProgramBuild::withTestCompressor));
    ASSERT_NO_FATAL_FAILURE(openPrompt());
    ASSERT_TRUE(pressKey("Return"));
    const auto archive = root / "home/notes.txt.zip";
    EXPECT_TRUE(waitFor([&] { return test::readFile(archive) == "recorded archive"; }));
    // The archive lands before the chain removes its temporaries and reports.
    EXPECT_TRUE(waitFor([&] { return leftTemporaries().empty(); }));
    ASSERT_TRUE(answered());
    saveScreenshot("compress-done.png");
    EXPECT_EQ(test::readFile(archive), "recorded archive");
    EXPECT_EQ(leftTemporaries(), std::vector<std::string>{});
    EXPECT_EQ(visibleWindows(), 1) << "no dialog";
    quit();
}

} // namespace
} // namespace tovra::gui
