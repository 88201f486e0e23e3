// A pane's list model on a local folder of 100,000 files (warm cache; another count as the argument, e.g.
// 1000000), beside baselines measured in the same run: listing the folder with find(1), and sorting
// precomputed ICU collation keys of the names.
// Prints the time to the first rows and to the full list, the sort times, the heap bytes each entry
// costs beyond its name once the list is shown, and the resident size before and after 20 refreshes of the
// listed folder.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Memory/FreedMemory.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Panes/ListCalculation.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "bench/PeerProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unicode/coll.h>
#include <unicode/unistr.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDefaultFiles = 100'000;

// The steady clock does not follow changes to the system time, so a difference cannot jump or turn
// negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each form contains i, so no two files of a folder share a name; a repeated name would reopen an
// existing file and leave the folder short. For i = 7 the forms are like "IMG_10007.JPG", "draft
// (7).pdf", "draft-2014-7.pdf" and "draft7.pdf".
std::string realisticName(std::mt19937& random, int i) {
    static const char* words[] = {"report", "Invoice",    "draft",   "notes",  "Budget",
                                  "photo",  "Screenshot", "backup",  "README", "main",
                                  "index",  "Makefile",   "setup",   "data",   "test",
                                  "Résumé", "übersicht",  "Project", "final",  "copy"};
    static const char* extensions[] = {".txt", ".pdf",  ".JPG", ".png", ".docx", ".cpp", ".h",  ".tar.gz",
                                       ".mp3", ".json", "",     ".md",  ".xlsx", ".zip", ".mov"};
    const auto word = [&] { return std::string(words[random() % std::size(words)]); };
    const auto extension = [&] { return std::string(extensions[random() % std::size(extensions)]); };
    switch (random() % 4) {
    case 0:
        return "IMG_" + std::to_string(10000 + i) + ".JPG";
    case 1:
        return word() + " (" + std::to_string(i) + ")" + extension();
    case 2:
        return word() + "-" + std::to_string(2000 + random() % 25) + "-" + std::to_string(i) + extension();
    default:
        return word() + std::to_string(i) + extension();
    }
}

// The folder, made once per run: sparse files of realistic sizes.
std::string makeFolder(int files) {
    // The process id keeps two runs at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tovra-list-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A fixed seed, so that repeated runs of the program list the same names and sizes.
    std::mt19937 random(20241214);
    for (int i = 0; i < files; ++i) {
        const auto path = folder / realisticName(random, i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Stops the run, because the figures are meant for the number of files asked for.
        if (fd < 0) {
            std::perror("open");
            std::exit(1);
        }
        // Sets a size of up to 19,999,999 bytes without writing data. A failure is only reported:
        // the file stays, with size 0, and still counts as an entry.
        if (::ftruncate(fd, static_cast<off_t>(random() % 20'000'000)) != 0)
            std::perror("ftruncate");
        ::close(fd);
    }
    return folder.string();
}

double timeFind(const std::string& folder) {
    // Size, time and mode make find read the attributes of each file and not just the names. It
    // also prints a line for the folder itself, which -maxdepth 1 does not leave out.
    return bench::runProgram({"find", folder, "-maxdepth", "1", "-printf", "%s %T@ %m\n"}, true);
}

class TimingHandler final : public tovra::PaneModelHandler {
public:
    // Must be set right before the load, as both figures are seconds counted from it. The refresh
    // test leaves it unset and reads neither figure.
    Clock::time_point start;
    double firstRows = 0;
    double full = 0;
    void folderLoading(const std::string&, bool) override {}
    void folderApplied(const tovra::LoadedFolder&, bool, std::int64_t) override {
        // Written at each call, so the last applied folder counts.
        full = secondsSince(start);
    }
    void modelChanged(bool, bool, bool) override {
        // Zero stands for "nothing shown yet", so only the first change is recorded.
        if (firstRows == 0)
            firstRows = secondsSince(start);
    }
    void showCursor() override {}
    void selectionChanged() override {}
    void stateUpdated() override {}
    void orderingChanged(const tovra::ListOrdering&) override {}
    void flashQuickSelectField() override {}
    void showFolderLoadingError(const std::string& message) override {
        std::fprintf(stderr, "load failed: %s\n", message.c_str());
    }
};

// Bytes in use, large blocks (which malloc maps on their own) included.
double heapBytes() {
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

struct LoadRun {
    double firstRows;
    double full;
    double bytesPerEntryBeyondName;
    // Shares ownership of the listing, so the names and the sort tests can still use it after the
    // model is gone.
    std::shared_ptr<const tovra::LoadedFolder> folder;
};

// Lets background work of the previous step end (a calculation frees its temporaries on its own thread
// after handing over its result) before the heap is read.
void settle() {
    // Three rounds, since a drained item may start more background work, which then gets the next
    // pause to finish.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform::MainQueue::shared().drain();
    }
    ::malloc_trim(0);
}

// The heap growth includes the model and its handler as well as the rows, a small share in a large
// folder. A listing kept from an earlier run is in both readings and cancels out.
LoadRun loadOnce(const std::shared_ptr<tovra::LocalFileSystemImpl>& fs, const std::string& folder) {
    settle();
    const auto before = heapBytes();
    const auto handler = std::make_shared<TimingHandler>();
    auto model = std::make_shared<tovra::MutableListModelImpl>(handler);
    handler->start = Clock::now();
    model->load(fs->get(tovra::Path::get(folder)));
    // The load finishes through the main queue, which this thread has to run itself; the wait
    // gives up after five minutes.
    platform::MainQueue::shared().runUntil([&] { return !model->isBusy(); }, std::chrono::minutes(5));
    // Without this the second reading would still include temporaries of the calculation.
    settle();
    const auto after = heapBytes();
    const auto& data = model->state().data;
    std::size_t nameBytes = 0;
    // Only the characters of the names are subtracted; string objects and spare capacity stay in
    // the figure. With 22 MB of growth, 2 MB of names and 100,000 entries, the result is 200
    // bytes. The folder must not be empty, which main ensures by making at least one file.
    for (const auto& info : data->children)
        nameBytes += info.path().name().size();
    const double perEntry =
        (static_cast<double>(after) - static_cast<double>(before) - static_cast<double>(nameBytes)) /
        static_cast<double>(data->children.size());
    std::printf("  load: full list after %.3f s, %.0f bytes per entry beyond the name\n", handler->full,
                perEntry);
    return {handler->firstRows, handler->full, perEntry, data};
}

double timeCalculation(const std::shared_ptr<const tovra::LoadedFolder>& folder,
                       const tovra::ListOrdering& ordering) {
    tovra::ListCalculationRequest request;
    request.folder = folder;
    request.ordering = ordering;
    const auto start = Clock::now();
    const auto state = tovra::calculateState(request);
    // Read before the state goes out of scope, so freeing the result is not timed.
    const double seconds = secondsSince(start);
    // The state has one row more than the folder has children: 100,000 files give 100,001 rows. A
    // mismatch is reported, but the time is still returned.
    if (state.count() != static_cast<std::int64_t>(folder->children.size()) + 1)
        std::fprintf(stderr, "unexpected row count\n");
    return seconds;
}

// Building the keys is left out of the time; only the sort of the finished keys is measured.
double timeIcuKeySort(const std::vector<std::string>& names) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    // Compares runs of digits by their value, so "file2" sorts before "file10".
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const auto& name : names) {
        const auto text = icu::UnicodeString::fromUTF8(name);
        // With no buffer, getSortKey only returns the length it needs, terminating zero included;
        // the second call then fills the string.
        std::string key(static_cast<std::size_t>(collator->getSortKey(text, nullptr, 0)), '\0');
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        keys.push_back(std::move(key));
    }
    const auto start = Clock::now();
    // std::string compares its characters as unsigned bytes, which is the order ICU sort keys are
    // made for.
    std::sort(keys.begin(), keys.end());
    return secondsSince(start);
}

// The resident size in MiB.
double residentMiB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The second number is the resident size in pages. With pages of 4,096 bytes, 25,600 pages
        // are 100 MiB. If the file cannot be read, the result is 0.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A model with the folder listed, refreshed 20 times as a reload of the configuration refreshes it (listed
// again and recalculated): the resident size before and after, once the memory that the calculations freed
// has been given back, and the median time of a refresh.
void recalculations(const std::shared_ptr<tovra::LocalFileSystemImpl>& fs, const std::string& folder) {
    const auto handler = std::make_shared<TimingHandler>();
    auto model = std::make_shared<tovra::MutableListModelImpl>(handler);
    model->load(fs->get(tovra::Path::get(folder)));
    // Once the program is quiet, what the calculations freed goes back.
    const auto released = [] {
        platform::MainQueue::shared().runUntil([] { return !platform::isFreedMemoryReleasePending(); },
                                               std::chrono::minutes(1));
    };
    platform::MainQueue::shared().runUntil([&] { return !model->isBusy(); }, std::chrono::minutes(5));
    // The first load's temporaries must be gone before the first reading; otherwise they would
    // raise it and hide growth caused by the refreshes.
    released();
    const double before = residentMiB();
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        model->refresh(true, std::nullopt);
        // Waits for each refresh to end, so that the next one is timed on its own.
        platform::MainQueue::shared().runUntil([&] { return !model->isBusy(); }, std::chrono::minutes(5));
        times.push_back(secondsSince(start));
    }
    released();
    const double after = residentMiB();
    std::sort(times.begin(), times.end());
    // The times are sorted by now; of 20, element 10 is the upper of the two middle ones.
    std::printf("refresh: median %.3f s; resident %.0f MiB before 20, %.0f MiB after\n",
                times[times.size() / 2], before, after);
    std::printf("ratio resident after / before 20 refreshes = %.2f (goal <= 1.3)\n", after / before);
}

// Keeps the smallest time, as other load on the machine can only make a run slower. The start
// value is longer than any real run.
template <class Run> double best(int times, Run run) {
    double result = 1e9;
    for (int i = 0; i < times; ++i)
        result = std::min(result, run());
    return result;
}

} // namespace

int main(int argc, char** argv) {
    platform::configureAllocator(); // as the program does
    // Comes before the loads, whose waits run the main queue on this thread.
    platform::MainQueue::recordMainThread();
    // atoi returns 0 for text that is no number, so "abc", like "0" or "-5", ends up as 1 file.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultFiles;
    // A listing's cost per entry grows a little with the folder (the file system's lookups): more room
    // for a folder of a million.
    const double loadGoal = files > kDefaultFiles ? 0.7 : 0.6;
    std::printf("making %d files…\n", files);
    const auto folder = makeFolder(files);
    const auto fs = std::make_shared<tovra::LocalFileSystemImpl>(
        tovra::Path::get(std::filesystem::temp_directory_path().string()),
        tovra::LocalFileSystemImpl::Options{});

    timeFind(folder); // warms the cache
    const double find = best(3, [&] { return timeFind(folder); });
    LoadRun load = loadOnce(fs, folder);
    for (int i = 0; i < 2; ++i) {
        auto run = loadOnce(fs, folder);
        // Replaces the whole run, so the first rows, the full time and the bytes printed below
        // belong to the same load.
        if (run.full < load.full)
            load = std::move(run);
    }
    // Calls the loader directly, without a model, to show how much of a load is the listing
    // itself.
    const double listing = best(3, [&] {
        const auto start = Clock::now();
        tovra::ListModelLoader::listFolder(tovra::ResolvedFilePointer(fs->get(tovra::Path::get(folder))),
                                           std::nullopt);
        return secondsSince(start);
    });
    std::printf("find: %.3f s\n", find);
    std::printf("listing alone (no calculation): %.3f s\n", listing);
    std::printf("model: first rows after %.3f s, full list after %.3f s\n", load.firstRows, load.full);
    std::printf("ratio load-to-full-state / find = %.2f (goal <= %.1f)\n", load.full / find, loadGoal);
    std::printf("first rows before the full list: %s\n", load.firstRows < load.full ? "yes" : "no");
    std::printf("bytes per entry beyond the name: %.0f (goal <= 250)\n", load.bytesPerEntryBeyondName);

    std::vector<std::string> names;
    // Taken in the order of the listing, so the ICU sort and the calculations start from the same
    // sequence.
    for (const auto& info : load.folder->children)
        names.push_back(info.path().name());
    // Interleaved rounds, so that each round's three figures meet the same load; the best of each.
    constexpr int rounds = 9;
    double icu = 1e9, byName = 1e9, bySize = 1e9, keys = 1e9, sort = 1e9;
    std::vector<double> roundRatios;
    for (int round = 0; round < rounds; ++round) {
        const double icuRound = timeIcuKeySort(names);
        const double nameRound = timeCalculation(
            load.folder, tovra::ListOrdering(tovra::NameFileComparator::instance(), true, true));
        bySize = std::min(
            bySize, timeCalculation(load.folder,
                                    tovra::ListOrdering(tovra::SizeFileComparator::instance(), true, true)));
        tovra::ListCalculationRequest request;
        request.folder = load.folder;
        const auto start = Clock::now();
        // The constructor and finish() are timed apart to split the calculation into its two
        // printed parts. The ordering is left at the request's default.
        tovra::ListCalculation calculation(request);
        keys = std::min(keys, secondsSince(start));
        const auto sortStart = Clock::now();
        calculation.finish();
        sort = std::min(sort, secondsSince(sortStart));
        icu = std::min(icu, icuRound);
        byName = std::min(byName, nameRound);
        // Divides times of the same round, so a slow spell affects both: 0.040 s by name and 0.050
        // s for ICU give 0.80. With nine rounds the median is element 4.
        roundRatios.push_back(nameRound / icuRound);
    }
    std::sort(roundRatios.begin(), roundRatios.end());
    std::printf("sort of precomputed ICU collation keys: %.3f s (best of %d)\n", icu, rounds);
    std::printf("calculation by name: %.3f s; filter and keys %.3f s, sort and rows %.3f s\n", byName, keys,
                sort);
    std::printf("ratio calculation by name / ICU key sort = %.2f (goal <= 1.0); same-round median %.2f\n",
                byName / icu, roundRatios[roundRatios.size() / 2]);
    std::printf("ratio calculation by size / ICU key sort = %.2f (goal <= 1.0)\n", bySize / icu);

    // The best load's listing is still held here, so it is part of both resident sizes.
    recalculations(fs, folder);

    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail a finished run.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
