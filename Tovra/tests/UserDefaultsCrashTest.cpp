/*
 * Kills a process that keeps writing the defaults file, then opens the file to see that it holds
 * one whole version. The rounds share one folder, so each writer goes on from what the last one
 * left and the counter must not fall from round to round. A round waits for the writer's first
 * byte, sleeps for a random time, kills, reaps and only then reads.
 */
#include "Tovra/State/DefaultsConversion.h"
#include "Tovra/State/UserDefaults.h"
#include "Tovra/tests/TempFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tovra {
namespace {

// The writer child with its stdout on a pipe.
struct Writer {
    pid_t pid = -1;
    int output = -1;
};

// On failure the returned pid stays -1, which the caller tests before it reads from the pipe or
// sends a signal.
Writer startWriter(const std::string& folder) {
    int pipeEnds[2];
    // O_CLOEXEC closes both pipe ends in the started program. The copy made as its stdout does not
    // carry the flag and stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const std::string program = TOVRA_DEFAULTS_WRITER;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    Writer writer;
    if (::posix_spawn(&writer.pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        writer.pid = -1;
    // After the close that follows, the parent holds no write end. If the writer dies before its
    // first byte, read then returns 0 instead of blocking forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    writer.output = pipeEnds[0];
    return writer;
}

TEST(UserDefaultsCrashTest, KillingAWriterAtRandomMomentsLeavesAnOldOrANewVersion) {
    test::TempFolder temp;
    // A fixed seed repeats the delays; where in a write each kill lands still depends on
    // scheduling.
    std::mt19937 random(20240331);
    std::uniform_int_distribution<int> delayMicroseconds(0, 15000);
    std::int64_t lastCounter = 0;
    int killedWhileWriting = 0;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Writer writer = startWriter(temp.path());
        ASSERT_GT(writer.pid, 0);
        char byte = 0;
        // Wait for the first completed write, so that the kill lands inside the loop.
        ASSERT_EQ(::read(writer.output, &byte, 1), 1) << "the writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        // Reaps the child and makes sure it has ended, so nothing writes to the folder while it is
        // examined.
        ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with " << WEXITSTATUS(status);
        ::close(writer.output);

        // Adds 1 for each matching name. This must come before the store is opened, because
        // opening removes leftover temporary files.
        for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
            killedWhileWriting += entry.path().filename().string().starts_with("defaults.json.tmp-");

        const UserDefaults store(temp.path());
        ASSERT_EQ(store.loadProblem(), std::nullopt);
        const auto version =
            DefaultsConversion<DefaultsValue::Dictionary>::from(store.object("version").value_or(0));
        ASSERT_TRUE(version);
        const auto counter = dictionaryEntry<std::int64_t>(*version, "counter");
        ASSERT_TRUE(counter);
        EXPECT_GE(*counter, lastCounter) << "an older version than one already read";
        const auto payload = dictionaryEntry<std::vector<std::string>>(*version, "payload");
        // The writer stores its counter as text in 500 elements: at counter 7 each is "7". One
        // differing element would show a file put together from two writes.
        ASSERT_TRUE(payload);
        ASSERT_EQ(payload->size(), 500u);
        for (const auto& element : *payload)
            ASSERT_EQ(element, std::to_string(*counter)) << "a version mixed from two writes";
        lastCounter = *counter;
    }
    EXPECT_GE(lastCounter, 50) << "each round finished at least one write";
    // Not asserted (it depends on timing), but shows that kills also land between write and rename.
    std::cout << "kills that left a temporary file: " << killedWhileWriting << " of 50\n";
}

} // namespace
} // namespace tovra
