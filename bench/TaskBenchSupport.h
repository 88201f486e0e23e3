#pragma once

// What the benchmarks of file tasks share: a task context that records nothing, running a task to its end
// on the calling thread, timing a peer program (an argument vector, never a shell) and the median of rounds.
#include "TovraApi/Tasks/AnyAsyncTask.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

class NullTaskContext final : public tovra::AsyncTaskContext {
public:
    tovra::AsyncTaskPhase phase() const override { return tovra::AsyncTaskPhase::running; }
    std::string title() const override { return {}; }
    void setTitle(std::string) override {}
    std::string subtitle() const override { return {}; }
    void setSubtitle(std::string) override {}
    tovra::AsyncTaskProgress progress() const override { return tovra::AsyncTaskProgress::indeterminate(); }
    void setProgress(tovra::AsyncTaskProgress) override {}
    tovra::AsyncTaskProgress itemProgress() const override {
        return tovra::AsyncTaskProgress::indeterminate();
    }
    void setItemProgress(tovra::AsyncTaskProgress) override {}
};

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prepares, runs and completes the task on this thread, as the queue would without pausing it.
inline void runToEnd(tovra::AnyAsyncTask& task) {
    NullTaskContext context;
    task.prepare(context);
    for (;;) {
        const auto step = task.run(context);
        if (step == tovra::AnyAsyncTask::Step::pause)
            continue;
        if (step == tovra::AnyAsyncTask::Step::abort)
            task.finish();
        task.complete();
        return;
    }
}

// Runs a program to its end, its standard output discarded when asked; its time in seconds. Ends the
// benchmark when the program cannot start or fails.
inline double runProgram(std::vector<std::string> arguments, bool discardOutput = false) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawnp");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double time = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return time;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench
