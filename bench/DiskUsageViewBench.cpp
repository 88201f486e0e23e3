// The disk-usage view of a folder of 100,000 files in 100 folders beside `du -s` of it, in interleaved
// rounds: ours is the analysis task run step by step, the tree re-rooted into the view's file system and
// the view's first listing of the folder; the task alone is reported beside du as well. Prints the median
// ratios of our time over du's (below 1 means faster). Works in $TMPDIR or --dir; --rounds N (5).
#include "Tovra/Actions/View/TreeViewActions.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"
#include "TovraApi/FileModel/FileIterator.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "bench/TaskBenchSupport.h"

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

namespace {

using namespace tovra;
using bench::Clock;
using bench::median;

// du -s on folder, its output discarded; its time in seconds.
double runDu(const std::string& folder) {
    return bench::runProgram({"du", "-s", folder}, true);
}

DiskUsageNode analyse(const File& folder) {
    std::optional<DiskUsageNode> result;
    AnyAsyncTask any(AnalyzeDiskUsageTask{folder}, AnalyzeDiskUsageTask::New{},
                     [&](std::optional<DiskUsageNode> tree) { result = std::move(tree); });
    bench::runToEnd(any);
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
    taskSeconds = bench::secondsSince(start);
    const auto view = std::make_shared<DiskUsageFileSystem>(
        folder, AnalyzeDiskUsageAction::reroot(folder.path(), analysis));
    const auto listing = view->get(folder.path()).getChildren()->toArray(0);
    if (listing.size() != 100) {
        std::fprintf(stderr, "the view lists %zu entries\n", listing.size());
        std::exit(1);
    }
    return bench::secondsSince(start);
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
