#include "Platform/Log/Log.h"
#include "Platform/Sound/CanberraSoundPlayer.h"
#include "Platform/Sound/SoundLibrary.h"
#include "Platform/tests/WaitLimit.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A user data folder and a system data folder under a fresh temporary folder.
struct DataFolders : testing::Test {
    fs::path root;
    std::string user;
    std::string system;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovra-sound-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        user = (root / "user").string();
        system = (root / "system").string();
    }
    void TearDown() override { fs::remove_all(root); }

    std::string put(const std::string& folder, const std::string& relative) {
        const fs::path file = fs::path(folder) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "sound";
        return file.string();
    }
};

TEST_F(DataFolders, SoundNamed) {
    const auto bell = put(user, "sounds/bell.ogg");
    put(system, "sounds/freedesktop/stereo/bell.oga"); // the user's file comes first
    put(system, "sounds/freedesktop/stereo/chime.oga");
    const auto unknown = put(user, "sounds/system.unknown.wav");
    const auto order = put(user, "sounds/order.ogg");
    put(user, "sounds/order.wav");
    const auto late = put(user, "sounds/late.wav");
    put(system, "sounds/late.oga"); // the folder order decides before the extension
    fs::create_directories(fs::path(user) / "sounds/dir.oga");
    const auto dir = put(system, "sounds/dir.wav");
    put(user, "x.oga");          // what "../x" would reach
    put(user, "sounds/a/b.oga"); // what "a/b" would reach
    put(user, "sounds/.hidden.oga");
    put(user, "sounds/complete.oga"); // not consulted for "system.copy"

    const SoundLibrary library({user + "/", system});
    struct Case {
        const char* name;
        std::optional<Sound> expected;
    };
    const Case cases[] = {
        {"system.copy", Sound::themed("complete")},
        {"system.trash", Sound::themed("trash-empty")},
        {"system.emptyTrash", Sound::themed("trash-empty")},
        {"bell", Sound::file(bell)},
        {"chime", Sound::themed("chime")},
        {"system.unknown", Sound::file(unknown)},
        {"order", Sound::file(order)},
        {"late", Sound::file(late)},
        {"dir", Sound::file(dir)},
        {"system.other", std::nullopt},
        {"missing", std::nullopt},
        {"../x", std::nullopt},
        {"a/b", std::nullopt},
        {".hidden", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = library.soundNamed(c.name);
        EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found && c.expected) {
            EXPECT_EQ(found->kind, c.expected->kind) << c.name;
            EXPECT_EQ(found->name, c.expected->name) << c.name;
        }
    }
}

// Sets an environment variable (nullptr: unsets it) and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SoundLibraryTest, DataFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        const char* dataHome;
        const char* dataDirs;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/d/home", "/d/one:/d/two/", {"/d/home", "/d/one", "/d/two/"}},
        {nullptr, nullptr, {"/h/.local/share", "/usr/local/share/", "/usr/share/"}},
        {"relative", "", {"/h/.local/share", "/usr/local/share/", "/usr/share/"}},
        {"", "rel:/d/one::", {"/h/.local/share", "/d/one"}},
    };
    const ScopedEnv home("HOME", "/h");
    for (const auto& c : cases) {
        const ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        const ScopedEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
        EXPECT_EQ(SoundLibrary::dataFoldersFromEnvironment(), c.expected)
            << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.dataDirs ? c.dataDirs : "(unset)");
    }
}

// Where nothing can play (no device, no server: a test machine), play() still returns at once and the
// sound goes by with at most one debug line.
TEST(CanberraSoundPlayerTest, PlayingNeverWaits) {
    ScopedLogCapture log;
    CanberraSoundPlayer player;
    const auto begin = std::chrono::steady_clock::now();
    player.play(Sound::themed("complete"));
    player.play(Sound::file("/nonexistent/tovra-sound.oga"));
    // A hang guard, not a time budget: handing over never waits for the sound system.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, platform::test::waitLimit);
    player.flush();
    EXPECT_LE(log.sink().lines().size(), 2u);
    for (const auto& line : log.sink().lines())
        EXPECT_EQ(line.level, LogLevel::Debug) << line.text;
    // The file does not exist: that one never plays.
    EXPECT_TRUE(log.sink().contains("No sound \"/nonexistent/tovra-sound.oga\""));
}

} // namespace
