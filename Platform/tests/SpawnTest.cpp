/*
 * Starts a small recording program through spawnDetached and compares the record it leaves with
 * what was asked for, byte by byte. The fixture gives each test a fresh temporary folder with two
 * copies of the recorder, one under a name that is not UTF-8 and one under the name a lossy
 * conversion would reach. The tests check the error value that spawnDetached returns and, where it
 * is 0, wait for the record before they read it. The last test checks that ended programs do not
 * stay behind as uncollected children.
 */
#include "Platform/Process/Spawn.h"

#include "Platform/tests/ScopedLocale.h"
#include "Platform/tests/SpawnRecord.h"
#include "Platform/tests/WaitLimit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A name that is not UTF-8 and the name a conversion through UTF-16 would make of it (U+FFFD).
const std::string realName = "\xff";
const std::string decoyName = "\xef\xbf\xbd";

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/spawn-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // The decoy gets a recorder of its own so that a wrongly converted path would start it and
        // leave a record, instead of merely failing to find a file.
        for (const auto& name : {realName, decoyName}) {
            fs::create_directories(root + "/" + name + "/bin");
            test::placeSpawnRecorder(TOVRA_SPAWN_RECORDER, root + "/" + name + "/bin/tool");
        }
    }
    void TearDown() override { fs::remove_all(root); }

    std::string root;
};

TEST_F(SpawnTest, ArgumentsFolderAndEnvironmentArriveAsTheirBytes) {
    const std::string real = root + "/" + realName;
    const std::string program = real + "/bin/tool";
    const struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::optional<std::string> folder;
        std::optional<std::vector<std::string>> environment;
    } cases[]{
        {"arguments", {program, real, "--name=" + realName, "", "two words"}, std::nullopt, std::nullopt},
        {"working folder", {program}, real, std::nullopt},
        {"environment", {program}, "/", std::vector<std::string>{"ONLY=" + realName, realName + "=x"}},
        {"relative program from the working folder", {"./bin/tool", "x"}, real, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(spawnDetached({c.argv, c.folder, c.environment}), 0);
        const auto record = test::awaitSpawnRecord(program);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->argv, c.argv);
        // Without a folder of its own the program has to inherit the test's current one.
        EXPECT_EQ(record->workingFolder, c.folder.value_or(fs::current_path().string()));
        // A given environment replaces the inherited one, so the whole list must match. Without
        // one, HOME is the sample that shows inheritance.
        if (c.environment) {
            EXPECT_EQ(record->environment, *c.environment);
        } else {
            EXPECT_EQ(record->variable("HOME"), std::optional<std::string>(std::getenv("HOME")));
        }
        EXPECT_FALSE(fs::exists(root + "/" + decoyName + "/bin/tool.record"));
    }
}

TEST_F(SpawnTest, AProgramNameIsLookedUpInPath) {
    // The value is copied because setenv may invalidate what getenv returned. PATH is put back
    // before the assertion, as a failing ASSERT leaves the test at once.
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root + "/nothing:" + root + "/" + realName + "/bin").c_str(), 1);
    const int error = spawnDetached({{"tool", "x"}, std::nullopt, std::nullopt});
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(error, 0);
    const auto record = test::awaitSpawnRecord(root + "/" + realName + "/bin/tool");
    ASSERT_TRUE(record);
    // The first argument stays the name as given, not the path at which it was found.
    EXPECT_EQ(record->argv, (std::vector<std::string>{"tool", "x"}));
}

TEST_F(SpawnTest, WhatCannotStartIsAnErrorAndNothingRuns) {
    const std::string program = root + "/" + realName + "/bin/tool";
    // The explicit length of 3 keeps the NUL and the x; without it the string would stop after the
    // slash.
    const std::string withNul = root + std::string("/\0x", 3);
    const struct Case {
        const char* what;
        SpawnOptions options;
        int error;
    } cases[]{
        {"no program", {{}, std::nullopt, std::nullopt}, EINVAL},
        {"an empty program", {{""}, std::nullopt, std::nullopt}, EINVAL},
        {"a NUL in an argument", {{program, withNul}, std::nullopt, std::nullopt}, EINVAL},
        {"a NUL in the folder", {{program}, withNul, std::nullopt}, EINVAL},
        {"a NUL in the environment", {{program}, std::nullopt, std::vector<std::string>{withNul}}, EINVAL},
        {"a missing program", {{root + "/missing"}, std::nullopt, std::nullopt}, ENOENT},
        {"a missing folder", {{program}, root + "/missing", std::nullopt}, ENOENT},
        {"a folder that is a file", {{program}, program, std::nullopt}, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spawnDetached(c.options), c.error);
    }
    // One check after the loop covers the cases that name the real recorder, since a start in one
    // of them would leave this record.
    EXPECT_FALSE(fs::exists(program + ".record"));
    // The C library's text, in the language of the messages' locale.
    const platform::test::ScopedLocale messages("C");
    EXPECT_EQ(spawnErrorText(ENOENT), "No such file or directory");
}

TEST_F(SpawnTest, EndedProgramsAreCollected) {
    const std::string program = root + "/" + realName + "/bin/tool";
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(spawnDetached({{program}, std::nullopt, std::nullopt}), 0);
        ASSERT_TRUE(test::awaitSpawnRecord(program));
    }
    // A tool may still run after writing its record. The reaper collects them on a thread of its own: once
    // no tool is left, running or ended, none of ours waits to be collected. The limit only stops a hang.
    for (const auto giveUp = std::chrono::steady_clock::now() + test::waitLimit;
         test::childrenNamed("tool") > 0 && std::chrono::steady_clock::now() < giveUp;)
        ::usleep(10000);
    EXPECT_EQ(test::childrenNamed("tool"), 0);
    EXPECT_EQ(test::zombieChildren(), 0);
}

} // namespace
} // namespace platform
