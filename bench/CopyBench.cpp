// The copy engine beside `cp -a` (which also keeps the attributes, as we do) on one file system, in
// interleaved rounds: one large file (1 GiB of random bytes, or --size-mib N), 10,000 files of 4 KiB in
// 100 folders, and a sparse file of the same size holding 4 KiB. Prints, per workload, the median and the
// best of the rounds' ratios, cp's time over ours (above 1 means faster). Works in $TMPDIR or --dir;
// --rounds N (5), --chunk-mib N hands the kernel copy chunks of N MiB instead of the engine's own.
//
// A copy right after another is slowed by the writeback of the first, so each round takes the two tools
// in the other order, and every copy is removed and synced before the next starts. Neither side syncs
// its files (a plain copy to new names does not).
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "Tovra/Operations/FileCopier.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "bench/TaskBenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace tovra;
using bench::Clock;
using bench::median;
using bench::runProgram;

double runCopy(const std::shared_ptr<LocalFileSystemImpl>& fs, const std::string& from, const std::string& to,
               const std::shared_ptr<const FileCopierSystemCalls>& calls) {
    const auto start = Clock::now();
    auto [task, state] = CopyTask::make({{fs->get(Path::get(from)), fs->get(Path::get(to))}}, CopyMode::copy);
    task.calls = calls;
    bool done = false;
    AnyAsyncTask any(task, state, [&](std::optional<std::monostate> result) { done = result.has_value(); });
    bench::runToEnd(any);
    if (!done) {
        std::fprintf(stderr, "the copy did not succeed\n");
        std::exit(1);
    }
    return bench::secondsSince(start);
}

// A workload's rounds, ours and cp's time in each.
void report(const char* what, double bytes, const std::vector<double>& ours,
            const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(theirs[i] / ours[i]);
    std::printf("%-24s ours %8.1f MiB/s  cp -a %8.1f MiB/s  ratio median %.2f  best %.2f\n", what,
                bytes / median(ours) / (1 << 20), bytes / median(theirs) / (1 << 20), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    std::fflush(stdout);
}

// Interleaved rounds of ours and `cp -a` copying from to to.
void compare(const char* what, double bytes, int count, const std::function<double()>& ours,
             const std::string& from, const std::string& to) {
    std::vector<double> oursTimes, cpTimes;
    const auto runCp = [&] {
        ::sync();
        cpTimes.push_back(runProgram({"cp", "-a", from, to}));
        std::filesystem::remove_all(to);
    };
    const auto runOurs = [&] {
        ::sync();
        oursTimes.push_back(ours());
        std::filesystem::remove_all(to);
    };
    for (int round = 0; round < count; ++round) {
        if (round % 2 == 0) {
            runCp();
            runOurs();
        } else {
            runOurs();
            runCp();
        }
    }
    report(what, bytes, oursTimes, cpTimes);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t sizeMiB = 1024;
    int roundCount = 5;
    std::size_t chunkMiB = 0;
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mib") == 0)
            sizeMiB = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            roundCount = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--chunk-mib") == 0)
            chunkMiB = static_cast<std::size_t>(std::atoll(argv[i + 1]));
    }
    platform::MainQueue::recordMainThread();
    std::string folder = base + "/tovra-copybench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    auto fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder + "/caches"), LocalFileSystemImpl::Options{});
    Internal::setLocalFileSystem(fs);
    auto calls = FileCopierSystemCalls::standard();
    if (chunkMiB > 0) {
        auto sized = std::make_shared<FileCopierSystemCalls>(*calls);
        // A chunk the engine shortened (up to a hole) stays as it is.
        sized->copyFileRange = [chunk = chunkMiB << 20](int source, int target, std::size_t size) {
            return ::copy_file_range(source, nullptr, target, nullptr,
                                     size == FileCopier::kernelChunkSize ? chunk : size, 0);
        };
        calls = sized;
    }
    const auto ours = [&](const std::string& from, const std::string& to) {
        return [&fs, &calls, from, to] { return runCopy(fs, from, to, calls); };
    };
    const double bytes = static_cast<double>(sizeMiB) * (1 << 20);

    {
        std::ofstream out(folder + "/big", std::ios::binary);
        std::vector<char> chunk(1 << 20);
        std::mt19937 random(7);
        for (auto& c : chunk)
            c = static_cast<char>(random());
        for (std::int64_t i = 0; i < sizeMiB; ++i)
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    compare("one large file", bytes, roundCount, ours(folder + "/big", folder + "/copy"), folder + "/big",
            folder + "/copy");
    std::filesystem::remove(folder + "/big");

    {
        const std::vector<char> data(4096, 'x');
        for (int f = 0; f < 100; ++f) {
            const auto sub = folder + "/many/d" + std::to_string(f);
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 100; ++i)
                std::ofstream(sub + "/f" + std::to_string(i), std::ios::binary)
                    .write(data.data(), static_cast<std::streamsize>(data.size()));
        }
    }
    compare("10,000 files of 4 KiB", 10000.0 * 4096, roundCount, ours(folder + "/many", folder + "/copy"),
            folder + "/many", folder + "/copy");
    std::filesystem::remove_all(folder + "/many");

    {
        // 4 KiB of data in the middle of holes.
        std::ofstream out(folder + "/sparse", std::ios::binary);
        out.seekp(static_cast<std::streamoff>(bytes / 2));
        const std::vector<char> data(4096, 's');
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    std::filesystem::resize_file(folder + "/sparse", static_cast<std::uintmax_t>(bytes));
    compare("sparse file, 4 KiB data", bytes, roundCount, ours(folder + "/sparse", folder + "/copy"),
            folder + "/sparse", folder + "/copy");
    std::filesystem::remove_all(folder);
    return 0;
}
