// The disk usage analysis beside `du -s -b` (apparent sizes, as we sum them) on the same tree: 100,000
// files of 1 to 4,096 bytes in 1,000 folders (100 top folders of 10 folders each). Interleaved rounds, each
// after one warm walk of both, so that both read a warm cache; prints the median and best of the rounds'
// ratios, our time over du's (below 1 means faster; aim: at most 1.2). Works in $TMPDIR or --dir;
// --rounds N (5).
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "TovraApi/Util/Threads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tovra;
using Clock = std::chrono::steady_clock;

class BenchContext final : public AsyncTaskContext {
public:
    AsyncTaskPhase phase() const override { return AsyncTaskPhase::running; }
    std::string title() const override { return {}; }
    void setTitle(std::string) override {}
    std::string subtitle() const override { return {}; }
    void setSubtitle(std::string) override {}
    AsyncTaskProgress progress() const override { return AsyncTaskProgress::indeterminate(); }
    void setProgress(AsyncTaskProgress) override {}
    AsyncTaskProgress itemProgress() const override { return AsyncTaskProgress::indeterminate(); }
    void setItemProgress(AsyncTaskProgress) override {}
};

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs du on folder (an argument vector, never a shell) with its output discarded; its time in seconds.
double runDu(const std::string& folder) {
    std::vector<std::string> arguments{"du", "-s", "-b", folder};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawnp du");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double time = seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "du failed\n");
        std::exit(1);
    }
    return time;
}

// Runs the analysis of folder to its end; its time in seconds, the total in total.
double runOurs(const std::shared_ptr<LocalFileSystemImpl>& fs, const std::string& folder,
               std::int64_t& total) {
    const auto start = Clock::now();
    std::optional<DiskUsageNode> tree;
    AnyAsyncTask any(AnalyzeDiskUsageTask{fs->get(Path::get(folder))}, AnalyzeDiskUsageTask::New{},
                     [&](std::optional<DiskUsageNode> result) { tree = std::move(result); });
    BenchContext context;
    any.prepare(context);
    for (;;) {
        const auto step = any.run(context);
        if (step == AnyAsyncTask::Step::pause)
            continue;
        if (step == AnyAsyncTask::Step::abort)
            any.finish();
        any.complete();
        break;
    }
    const double time = seconds(start);
    if (!tree) {
        std::fprintf(stderr, "the analysis did not succeed\n");
        std::exit(1);
    }
    total = tree->size;
    return time;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int roundCount = 5;
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            roundCount = std::max(1, std::atoi(argv[i + 1]));
    }
    platform::MainQueue::recordMainThread();
    Internal::FileAccessScope access;
    std::string folder = base + "/tovra-diskusagebench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    auto fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder + "/caches"), LocalFileSystemImpl::Options{});
    Internal::setLocalFileSystem(fs);

    const std::string tree = folder + "/tree";
    std::int64_t expected = 0;
    std::string bytes(4096, 'x');
    for (int top = 0; top < 100; ++top)
        for (int sub = 0; sub < 10; ++sub) {
            const auto dir = tree + "/t" + std::to_string(top) + "/s" + std::to_string(sub);
            std::filesystem::create_directories(dir);
            for (int file = 0; file < 100; ++file) {
                const auto size = static_cast<std::size_t>(1 + (top * 1000 + sub * 100 + file) * 37 % 4096);
                std::ofstream(dir + "/f" + std::to_string(file), std::ios::binary).write(bytes.data(), size);
                expected += static_cast<std::int64_t>(size);
            }
        }

    std::int64_t total = 0;
    runDu(tree);
    runOurs(fs, tree, total);
    if (total != expected) {
        std::fprintf(stderr, "total %lld, expected %lld\n", static_cast<long long>(total),
                     static_cast<long long>(expected));
        return 1;
    }
    std::vector<double> ours, du, ratios;
    for (int round = 0; round < roundCount; ++round) {
        if (round % 2 == 0) {
            du.push_back(runDu(tree));
            ours.push_back(runOurs(fs, tree, total));
        } else {
            ours.push_back(runOurs(fs, tree, total));
            du.push_back(runDu(tree));
        }
        ratios.push_back(ours.back() / du.back());
    }
    std::printf("100,000 files in 1,000 folders: ours %.1f ms  du -s -b %.1f ms  ratio median %.2f  best %.2f"
                "  (ours / du, lower is better; goal <= 1.20)\n",
                median(ours) * 1000, median(du) * 1000, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    std::filesystem::remove_all(folder);
    return 0;
}
