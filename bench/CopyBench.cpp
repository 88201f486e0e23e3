// The copy engine beside cp on one file system: a large file (1 GiB, or --size-mib N) against `cp`, and
// 10,000 files of 1-16 KiB in 100 folders against `cp -r` and `cp -a` (which also keeps the attributes,
// as we do), best of three rounds. Prints throughput ratios, ours over cp's (above 1 means faster). Works in
// $TMPDIR or --dir.
//
// A copy right after another is slowed by the writeback of the first, so each round takes the tools in
// another order, and every copy is removed and synced before the next starts. Neither side syncs its
// files (a plain copy to new names does not).
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"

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

// Runs a program with an argument vector, never a shell; its time in seconds.
double runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawnp");
        std::exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return seconds(start);
}

double runCopy(const std::shared_ptr<LocalFileSystemImpl>& fs, const std::string& from,
               const std::string& to) {
    const auto start = Clock::now();
    auto [task, state] = CopyTask::make({{fs->get(Path::get(from)), fs->get(Path::get(to))}}, CopyMode::copy);
    bool done = false;
    AnyAsyncTask any(task, state, [&](std::optional<std::monostate> result) { done = result.has_value(); });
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
    if (!done) {
        std::fprintf(stderr, "the copy did not succeed\n");
        std::exit(1);
    }
    return seconds(start);
}

void syncAll() {
    ::sync();
}

void report(const char* what, double bytes, double ours, double theirs) {
    std::printf("%-34s ours %8.1f MiB/s  cp %8.1f MiB/s  ratio %.2f\n", what, bytes / ours / (1 << 20),
                bytes / theirs / (1 << 20), theirs / ours);
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t sizeMiB = 1024;
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mib") == 0)
            sizeMiB = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
    }
    platform::MainQueue::recordMainThread();
    std::string folder = base + "/tovra-copybench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    auto fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder + "/caches"), LocalFileSystemImpl::Options{});
    Internal::setLocalFileSystem(fs);

    // One large file.
    {
        std::ofstream out(folder + "/big", std::ios::binary);
        std::vector<char> chunk(1 << 20);
        std::mt19937 random(7);
        for (auto& c : chunk)
            c = static_cast<char>(random());
        for (std::int64_t i = 0; i < sizeMiB; ++i)
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    const double bytes = static_cast<double>(sizeMiB) * (1 << 20);
    double cpBig = 1e9;
    double oursBig = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto runCp = [&] {
            syncAll();
            cpBig = std::min(cpBig, runProgram({"cp", folder + "/big", folder + "/big-cp"}));
            std::filesystem::remove(folder + "/big-cp");
        };
        const auto runOurs = [&] {
            syncAll();
            oursBig = std::min(oursBig, runCopy(fs, folder + "/big", folder + "/big-ours"));
            std::filesystem::remove(folder + "/big-ours");
        };
        if (round % 2 == 0) {
            runCp();
            runOurs();
        } else {
            runOurs();
            runCp();
        }
    }
    report("large file vs cp", bytes, oursBig, cpBig);
    std::filesystem::remove(folder + "/big");

    // Many small files.
    double total = 0;
    {
        std::mt19937 random(11);
        std::vector<char> data(16 * 1024, 'x');
        for (int f = 0; f < 100; ++f) {
            const auto sub = folder + "/many/d" + std::to_string(f);
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 100; ++i) {
                const auto size = 1024 + random() % (15 * 1024);
                std::ofstream(sub + "/f" + std::to_string(i), std::ios::binary).write(data.data(), size);
                total += size;
            }
        }
    }
    // Best of three rounds, each in another order, so that a busy moment of the machine does not decide.
    double cpR = 1e9;
    double cpA = 1e9;
    double oursMany = 1e9;
    const auto many = folder + "/many";
    const auto copy = folder + "/many-copy";
    const std::vector<std::function<void()>> tools = {
        [&] {
            cpR = std::min(cpR, runProgram({"cp", "-r", many, copy}));
        },
        [&] {
            cpA = std::min(cpA, runProgram({"cp", "-a", many, copy}));
        },
        [&] { oursMany = std::min(oursMany, runCopy(fs, many, copy)); },
    };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < tools.size(); ++i) {
            syncAll();
            tools[(i + static_cast<std::size_t>(round)) % tools.size()]();
            std::filesystem::remove_all(copy);
        }
    }
    report("10,000 small files vs cp -r", total, oursMany, cpR);
    report("10,000 small files vs cp -a", total, oursMany, cpA);
    std::filesystem::remove_all(folder);
    return 0;
}
