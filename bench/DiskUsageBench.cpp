// The disk usage analysis beside `du -s -b` (apparent sizes, as we sum them) on the same tree: 100,000
// files of 1 to 4,096 bytes in 1,000 folders (100 top folders of 10 folders each). Interleaved rounds, each
// after one warm walk of both, so that both read a warm cache; prints the median and best of the rounds'
// ratios, our time over du's (below 1 means faster; aim: at most 1.0). Works in $TMPDIR or --dir;
// --rounds N (5).
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/AnalyzeDiskUsageTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "TovraApi/Util/Threads.h"
#include "bench/TaskBenchSupport.h"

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

namespace {

using namespace tovra;
using bench::Clock;
using bench::median;
using bench::secondsSince;

// du -s -b on folder, its output discarded; its time in seconds.
double runDu(const std::string& folder) {
    return bench::runProgram({"du", "-s", "-b", folder}, true);
}

// Runs the analysis of folder to its end; its time in seconds, the total in total.
double runOurs(const std::shared_ptr<LocalFileSystemImpl>& fs, const std::string& folder,
               std::int64_t& total) {
    const auto start = Clock::now();
    std::optional<DiskUsageNode> tree;
    AnyAsyncTask any(AnalyzeDiskUsageTask{fs->get(Path::get(folder))}, AnalyzeDiskUsageTask::New{},
                     [&](std::optional<DiskUsageNode> result) { tree = std::move(result); });
    bench::runToEnd(any);
    const double time = secondsSince(start);
    if (!tree) {
        std::fprintf(stderr, "the analysis did not succeed\n");
        std::exit(1);
    }
    total = tree->size;
    return time;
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
                "  (ours / du, lower is better; goal <= 1.00)\n",
                median(ours) * 1000, median(du) * 1000, median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    std::filesystem::remove_all(folder);
    return 0;
}
