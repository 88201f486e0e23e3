// Closing the last main window while a copy runs asks whether to quit; "Quit" ends the program with status 0,
// with or without Preferences open beside it, and the copy stops where it was: no file comes after the quit
// but the one under way, and none is left half-written or under a hidden name.
#include "GuiCheck.h"
#include "Tovra/tests/TempFolder.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tovra::gui {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 400;
constexpr int kFilesPerFolder = 100;

std::string textOf(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the copy has made under its target: every file, and any that is not what its source holds.
struct CopyState {
    int files = 0;
    std::vector<std::string> wrong;
};

CopyState copied(const fs::path& target) {
    CopyState state;
    std::error_code error;
    for (fs::recursive_directory_iterator it(target, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        ++state.files;
        const auto relative = it->path().lexically_relative(target).string();
        if (textOf(it->path()) != relative + "\n")
            state.wrong.push_back(relative);
    }
    return state;
}

class QuitCheck : public testing::Test {
protected:
    // home/src: kFolders folders of kFilesPerFolder files, each holding its own path below src; home/dst
    // empty. Each file's text says its path, so a copy that is cut short shows.
    void SetUp() override {
        for (int folder = 0; folder < kFolders; ++folder) {
            const auto name = "d" + std::to_string(folder);
            fs::create_directories(root / ("home/src/" + name));
            for (int file = 0; file < kFilesPerFolder; ++file) {
                const auto relative = name + "/f" + std::to_string(file);
                std::ofstream(root / ("home/src/" + relative)) << relative << "\n";
            }
        }
        fs::create_directories(root / "home/dst");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        addListingProbe(root.path());
    }

    // Starts the copy of src into dst, opens Preferences first when withPreferences, closes the main window
    // and answers "Quit".
    void quitDuringACopy(bool withPreferences);

    test::TempFolder root;
};

void QuitCheck::quitDuringACopy(bool withPreferences) {
    Program program;
    const QString window =
        startAndFocusProgram(program, programEnvironment(QString::fromStdString(root.path())),
                             QString::fromStdString(root / "home"));
    ASSERT_FALSE(window.isEmpty());
    const auto lists = [&](const std::string& folder, const QStringList& rows) {
        return awaitFileEvents([&] { return listed(root.path(), root / folder) == rows; });
    };
    ASSERT_TRUE(lists("home", {"..", "dst", "src"}));
    // The right pane enters dst; the left one's cursor goes to src.
    for (const char* key : {"Tab", "End", "Up", "Return"})
        ASSERT_TRUE(pressKey(key));
    ASSERT_TRUE(lists("home/dst", {".."}));
    for (const char* key : {"Tab", "End"})
        ASSERT_TRUE(pressKey(key));
    int windows = 1;
    if (withPreferences) {
        ASSERT_TRUE(pressKey("ctrl+comma"));
        ASSERT_TRUE(programWindowsBecome(program, ++windows)) << "no Preferences";
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    }

    // F5 asks with dst as target; Return starts the copy.
    ASSERT_TRUE(pressKey("F5"));
    ASSERT_TRUE(programWindowsBecome(program, windows + 1)) << "no copy prompt";
    ASSERT_TRUE(pressKey("Return"));
    const fs::path target = root / "home/dst/src";
    ASSERT_TRUE(waitFor([&] { return copied(target).files > 0; })) << "the copy did not begin";

    ASSERT_TRUE(pressKey("ctrl+shift+w"));
    ASSERT_TRUE(programWindowsBecome(program, windows + 1)) << "no tasks question";
    saveScreenshot(QString("quit-question%1.png").arg(withPreferences ? "-preferences" : ""));
    // Return is "Quit". Not through pressKey, which waits for the window's answer: the quit is seen by the
    // program's windows going, which follows the abort of its tasks.
    xdotoolOutput({"key", "--clearmodifiers", "Return"});
    EXPECT_TRUE(programWindowsBecome(program, 0)) << "a window stayed after Quit";
    const int atQuit = copied(target).files;
    EXPECT_TRUE(program.ended());

    const auto atEnd = copied(target);
    EXPECT_LT(atQuit, kFolders * kFilesPerFolder) << "the copy ended before the quit: it needs more files";
    EXPECT_LE(atEnd.files, atQuit + 1) << "files were copied after the quit";
    EXPECT_EQ(atEnd.wrong, std::vector<std::string>{}) << "cut short or under a hidden name";
}

TEST_F(QuitCheck, QuitEndsTheProgramAndStopsTheCopy) {
    quitDuringACopy(false);
}

TEST_F(QuitCheck, QuitEndsTheProgramWithPreferencesOpen) {
    quitDuringACopy(true);
}

} // namespace
} // namespace tovra::gui
