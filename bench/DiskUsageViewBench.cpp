// The disk-usage view of a folder of 100,000 files in 100 folders beside `du -s` of it, in interleaved
// rounds: ours is the analysis task run step by step, the tree re-rooted into the view's file system and
// the view's first listing of the folder; the task alone is reported beside du as well. Prints the median
// ratios of our time over du's (below 1 means faster). Works in $TMPDIR or --dir; --rounds N (5).
#include "Tovra/Actions/TreeViewActions.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

// du -s with an argument vector, its output to /dev/null; its time in seconds.
double runDu(const std::string& folder) {
    std::vector<std::string> arguments{"du", "-s", folder};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "du", &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawnp");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "du failed\n");
        std::exit(1);
    }
    return seconds(start);
}

DiskUsageNode analyse(const File& folder) {
    std::optional<DiskUsageNode> result;
    AnyAsyncTask any(AnalyzeDiskUsageTask{folder}, AnalyzeDiskUsageTask::New{},
                     [&](std::optional<DiskUsageNode> tree) { result = std::move(tree); });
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
    if (!result) {
        std::fprintf(stderr, "the analysis did not succeed\n");
        std::exit(1);
    }
    return std::move(*result);
}

// The task, the view and its first listing; the time of the task alone in taskSeconds.
double runView(const File& folder, double& taskSeconds) {
    const auto start = Clock::now();
    const auto analysis = analyse(folder);
    taskSeconds = seconds(start);
    const auto view = std::make_shared<DiskUsageFileSystem>(
        folder, AnalyzeDiskUsageAction::reroot(folder.path(), analysis));
    const auto listing = view->get(folder.path()).getChildren()->toArray(0);
    if (listing.size() != 100) {
        std::fprintf(stderr, "the view lists %zu entries\n", listing.size());
        std::exit(1);
    }
    return seconds(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string base = std::filesystem::temp_directory_path().string();
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string root = base + "/tovra-disk-usage-bench";
    std::filesystem::remove_all(root);
    for (int folder = 0; folder < 100; ++folder) {
        const std::string path = root + "/folder" + std::to_string(folder);
        std::filesystem::create_directories(path);
        for (int file = 0; file < 1000; ++file)
            std::ofstream(path + "/file" + std::to_string(file)) << "x";
    }
    const auto fileSystem =
        std::make_shared<LocalFileSystemImpl>(Path::get(base), LocalFileSystemImpl::Options{});
    const File folder = fileSystem->get(Path::get(root));

    std::vector<double> viewRatios, taskRatios;
    for (int round = 0; round < rounds; ++round) {
        double task = 0, view = 0, du = 0;
        // Each round takes the two in the other order, so that neither always finds the cache warmer.
        if (round % 2) {
            du = runDu(root);
            view = runView(folder, task);
        } else {
            view = runView(folder, task);
            du = runDu(root);
        }
        viewRatios.push_back(view / du);
        taskRatios.push_back(task / du);
        std::printf("round %d: view %.3f s, task %.3f s, du -s %.3f s\n", round + 1, view, task, du);
    }
    std::printf("ratio view / du -s = %.2f (median, lower is better) goal <= 1.30\n", median(viewRatios));
    std::printf("ratio task / du -s = %.2f (median, lower is better) goal <= 1.20\n", median(taskRatios));
    std::filesystem::remove_all(root);
    return 0;
}
