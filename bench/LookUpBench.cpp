// The look-up's walking query over 200,000 files in 2,000 folders of 100 (1 % named "rep…", nothing hidden),
// warm cache, beside find(1) walking the same tree in the same run: prefix "rep" against -iname 'rep*' and
// substring "port" against -iname '*port*'. Prints the time of the first delivery against the whole walk's,
// and the most items the query held.
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"
#include "Tovra/LookUp/WalkerMetadataQuery.h"
#include "bench/PeerProgram.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 100;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the root of the new tree, which main() removes at the end. The process id in the folder
// name keeps two runs at the same time from writing into each other's tree.
std::string makeTree() {
    const auto root =
        std::filesystem::temp_directory_path() / ("tovra-lookup-bench-" + std::to_string(::getpid()));
    for (int folder = 0; folder < kFolders; ++folder) {
        const auto dir = root / ("folder" + std::to_string(folder));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            // Numbers the file across the whole tree, so no name occurs twice: folder 3, i 7 gives
            // 307, "file-307.dat". With 100 files to a folder, n % 100 is 0 just for i = 0, so
            // each folder holds one "report-" file and the tree 2,000.
            const int n = folder * kFilesPerFolder + i;
            const std::string name =
                n % 100 == 0 ? "report-" + std::to_string(n) + ".txt" : "file-" + std::to_string(n) + ".dat";
            const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) {
                std::perror("open");
                std::exit(1);
            }
            ::close(fd);
        }
    }
    return root.string();
}

// -iname ignores case and tests base names, folders included; neither the root's name nor
// "folder12" contains "rep" or "port", so only the report files match.
double timeFind(const std::string& root, const char* pattern) {
    return bench::runProgram({"find", root, "-iname", pattern}, true);
}

struct WalkTimes {
    // A negative first means that no delivery has come yet; a steady clock's difference is never
    // negative, so it can't be mistaken for a time.
    double first = -1, whole = 0;
    std::size_t found = 0, mostHeld = 0;
};

WalkTimes timeWalk(const std::string& root, const std::string& text, bool substring) {
    auto query = std::make_shared<tovra::WalkerMetadataQuery>(
        tovra::MetadataPredicate{text, substring, {}}, std::vector<std::string>{root},
        tovra::WalkerMetadataQuery::Environment::standard(tovra::lookUpMimeTypesByName));
    WalkTimes times;
    bool done = false;
    // Taken after the query is built, so the times cover the start and the walk but not the
    // construction.
    const auto start = Clock::now();
    query->start(
        [&](const std::vector<std::string>&) {
            // Later deliveries leave the first time as it is.
            if (times.first < 0)
                times.first = secondsSince(start);
        },
        [&](const std::vector<std::string>& paths) {
            times.whole = secondsSince(start);
            times.found = paths.size();
            done = true;
        });
    // Both callbacks write to locals of this function by reference, so it waits here, running the
    // main queue, until the second one sets done.
    platform::MainQueue::shared().runUntil([&] { return done; }, std::chrono::minutes(5));
    times.mostHeld = query->mostItemsHeld();
    return times;
}

void compare(const std::string& root, const char* label, const std::string& text, bool substring,
             const char* findPattern) {
    // The first round's results are dropped: it brings the tree into the cache, so that neither
    // side of the measured round pays for a cold disk.
    timeWalk(root, text, substring); // warm both
    timeFind(root, findPattern);
    const WalkTimes walk = timeWalk(root, text, substring);
    const double find = timeFind(root, findPattern);
    // A ratio below 1 means that the walk was faster than find: 0.2 s against 0.4 s prints 0.50.
    std::printf(
        "%-18s walk %.3f s (first delivery %.3f s), find %.3f s, ratio %.2f, items %zu, most held %zu\n",
        label, walk.whole, walk.first, find, walk.whole / find, walk.found, walk.mostHeld);
}

} // namespace

int main() {
    platform::MainQueue::recordMainThread();
    const std::string root = makeTree();
    compare(root, "prefix \"rep\"", "rep", false, "rep*");
    // "port" starts at the third letter of "report", so the same 2,000 files match, but no prefix
    // test would find them.
    compare(root, "substring \"port\"", "port", true, "*port*");
    std::filesystem::remove_all(root);
}
