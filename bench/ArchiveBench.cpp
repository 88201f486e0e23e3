// The archive file system beside bsdtar on one generated tar.gz of 10,000 files of 1-16 KiB in 100
// folders: opening it and listing every folder against `bsdtar -tf`, and extracting it with the copy
// engine against `bsdtar -xf`. Interleaved rounds (--rounds N, 5); prints, per workload, the median and
// the best of the rounds' ratios, ours over bsdtar's time (below 1 means faster), and the extraction's
// goal. Then checks that both extractions give the same tree (names, types, contents, link texts, bits)
// and fails otherwise. Works in $TMPDIR or --dir.
#include "Kasbel/ArchiveFileSystem.h"
#include "Kasbel/tests/ArchiveFixture.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CopyTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "bench/TaskBenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tovra;
using bench::Clock;

double listArchive(const std::string& archivePath) {
    const auto start = Clock::now();
    const auto archive = kasbel::ArchiveFileSystem::make(std::nullopt, archivePath);
    std::size_t files = 0;
    auto walk = archive->walk(Path::root(), nullptr);
    while (const auto entry = walk->next())
        files += entry->kind() == RecursiveFileIteratorEntry::Kind::file;
    if (files != 10000) {
        std::fprintf(stderr, "listed %zu files\n", files);
        std::exit(1);
    }
    return bench::secondsSince(start);
}

double extractArchive(const std::shared_ptr<LocalFileSystemImpl>& local, const std::string& archivePath,
                      const std::string& target, int* readers) {
    const auto start = Clock::now();
    const auto archive = kasbel::ArchiveFileSystem::make(std::nullopt, archivePath);
    auto [task, state] = CopyTask::make({{archive->root(), local->get(Path::get(target))}}, CopyMode::copy);
    bool done = false;
    AnyAsyncTask any(task, state, [&](std::optional<std::monostate> result) { done = result.has_value(); });
    bench::runToEnd(any);
    if (!done) {
        std::fprintf(stderr, "the extraction did not succeed\n");
        std::exit(1);
    }
    // An entry before the reader's position opens the archive again and decompresses up to it.
    *readers = archive->readerOpenCount();
    return bench::secondsSince(start);
}

// One item of an extracted tree: its type and permission bits, a file's bytes or a link's text.
struct TreeItem {
    mode_t mode = 0;
    std::string content;
    bool operator==(const TreeItem&) const = default;
};

// Every item below root by its path relative to root; links are not followed.
std::map<std::string, TreeItem> treeOf(const std::string& root) {
    std::map<std::string, TreeItem> items;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0) {
            std::perror(entry.path().c_str());
            std::exit(1);
        }
        TreeItem item{status.st_mode, {}};
        if (S_ISLNK(status.st_mode)) {
            item.content = std::filesystem::read_symlink(entry.path()).string();
        } else if (S_ISREG(status.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            item.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        items.emplace(std::filesystem::relative(entry.path(), root).string(), std::move(item));
    }
    return items;
}

// Ends the benchmark unless both trees hold the same names with the same types, bits and contents.
void expectSameTrees(const std::string& ours, const std::string& theirs) {
    const auto a = treeOf(ours);
    const auto b = treeOf(theirs);
    for (const auto& [name, item] : b) {
        const auto found = a.find(name);
        if (found == a.end()) {
            std::fprintf(stderr, "extraction differs from bsdtar -x: \"%s\" is missing\n", name.c_str());
            std::exit(1);
        }
        if (found->second.mode != item.mode) {
            std::fprintf(stderr, "extraction differs from bsdtar -x: \"%s\" has mode %o, not %o\n",
                         name.c_str(), found->second.mode, item.mode);
            std::exit(1);
        }
        if (found->second.content != item.content) {
            std::fprintf(stderr, "extraction differs from bsdtar -x: \"%s\" has other %s\n", name.c_str(),
                         S_ISLNK(item.mode) ? "link text" : "contents");
            std::exit(1);
        }
    }
    for (const auto& [name, item] : a)
        if (!b.contains(name)) {
            std::fprintf(stderr, "extraction differs from bsdtar -x: \"%s\" is extra\n", name.c_str());
            std::exit(1);
        }
    std::printf("extract gives the same tree as bsdtar -x: %zu items (names, types, contents, link texts, "
                "modes)\n",
                a.size());
}

// Interleaved rounds of ours and bsdtar's; each round's cleanup runs after both. goal: the median ratio
// aimed for (0: none).
void compareWithBsdtar(const char* what, int rounds, const std::function<double()>& ours,
                       const std::function<double()>& theirs, const std::function<void()>& cleanup,
                       double goal = 0) {
    std::vector<double> ratios, oursTimes, theirTimes;
    for (int round = 0; round < rounds; ++round) {
        double a = 0, b = 0;
        if (round % 2 == 0) {
            b = theirs();
            cleanup();
            a = ours();
        } else {
            a = ours();
            cleanup();
            b = theirs();
        }
        cleanup();
        oursTimes.push_back(a);
        theirTimes.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("%-28s ours %8.1f ms  bsdtar %8.1f ms  ratio median %.2f  best %.2f (lower is better)", what,
                bench::median(oursTimes) * 1000, bench::median(theirTimes) * 1000, bench::median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    if (goal > 0)
        std::printf("  goal <= %.2f", goal);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            base = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    platform::MainQueue::recordMainThread();
    std::string folder = base + "/tovra-archivebench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder + "/caches"), LocalFileSystemImpl::Options{});
    Internal::setLocalFileSystem(local);

    // Text of random words, so that the archive compresses as real ones do.
    std::vector<kasbel::test::FixtureEntry> entries;
    std::mt19937 random(7);
    const std::vector<std::string> words = {"archive ", "folder ", "entry ", "listing ", "stream ",
                                            "reader ",  "header ", "tree ",  "bytes ",   "name "};
    for (int f = 0; f < 100; ++f)
        for (int i = 0; i < 100; ++i) {
            const std::size_t size = 1024 + random() % (15 * 1024);
            std::string data;
            while (data.size() < size)
                data += words[random() % words.size()] + std::to_string(random() % 1000) + " ";
            data.resize(size);
            entries.push_back(
                kasbel::test::FixtureEntry::file("d" + std::to_string(f) + "/f" + std::to_string(i), data));
        }
    const auto archivePath = folder + "/many.tar.gz";
    kasbel::test::writeArchive(archivePath, entries, kasbel::test::FixtureFormat::tarGz);
    std::printf("10,000 files in 100 folders, %.1f MiB compressed\n",
                static_cast<double>(std::filesystem::file_size(archivePath)) / (1 << 20));

    compareWithBsdtar(
        "open and list every folder", rounds, [&] { return listArchive(archivePath); },
        [&] {
            return bench::runProgram({"bsdtar", "-tf", archivePath}, true);
        },
        [] {});
    const auto target = folder + "/out";
    int readers = 0;
    compareWithBsdtar(
        "extract", rounds, [&] { return extractArchive(local, archivePath, target, &readers); },
        [&] {
            std::filesystem::create_directory(target);
            return bench::runProgram({"bsdtar", "-xf", archivePath, "-C", target});
        },
        [&] {
            std::filesystem::remove_all(target);
            ::sync();
        },
        1.20);
    std::printf("extract opened the archive %d times for 10,000 entries\n", readers);

    const auto theirs = folder + "/bsdtar";
    std::filesystem::create_directory(theirs);
    bench::runProgram({"bsdtar", "-xf", archivePath, "-C", theirs});
    extractArchive(local, archivePath, target, &readers);
    expectSameTrees(target, theirs);
    std::filesystem::remove_all(folder);
    return 0;
}
