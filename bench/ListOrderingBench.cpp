// Sorting 100,000 file records with ListOrdering (by name with folders on top, and by size) beside
// std::stable_sort of the same names with a plain byte comparison.
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/ListOrdering.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "bench/BenchRatio.h"

#include <algorithm>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Also the factor for the items processed, so the reported rate follows a change of the count.
constexpr int kRecords = 100'000;

// Holds nothing; the records only need a file-system object to name.
class NoFileSystem final : public tovra::FileSystem {
public:
    // Sorting works on records already filled in, so these methods only satisfy the interface,
    // mostly with null, empty or false results.
    std::shared_ptr<tovra::FileSystemProvider> provider() override { return nullptr; }
    std::string name() override { return "None"; }
    // A reference has to be returned and there is no object for it, so a call ends in an
    // exception.
    tovra::DisposableContainer& disposable() override { throw tovra::TovraError("bench", 0, "unused"); }
    std::optional<tovra::File> parent() override { return std::nullopt; }
    tovra::File root() override { return get(tovra::Path::root()); }
    bool isLocal() override { return true; }
    std::shared_ptr<tovra::FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<tovra::ExtendedAttributeSupport> xattrs() override { return nullptr; }
    bool supports(tovra::FileSystemFeature) override { return false; }
    tovra::File get(const tovra::Path& path) override {
        // shared_from_this requires that a shared_ptr already owns the object; on a plain local
        // variable it would throw std::bad_weak_ptr.
        return tovra::File(shared_from_this(), path, nullptr);
    }
    std::shared_ptr<tovra::FileIterator> getChildren(const tovra::Path&, const tovra::FileData&) override {
        return nullptr;
    }
    std::shared_ptr<tovra::RecursiveFileIterator> walk(const tovra::Path&, const tovra::FileData&) override {
        return nullptr;
    }
    bool exists(const tovra::Path&, const tovra::FileData&) override { return false; }
    std::optional<std::string> readSymbolicLink(const tovra::Path&, const tovra::FileData&) override {
        return {};
    }
    void makeFolder(const tovra::Path&, const tovra::FileData&, std::uint16_t) override {}
    void makeSymbolicLink(const tovra::Path&, const tovra::FileData&, std::string_view,
                          std::uint16_t) override {}
    void moveToTrash(const tovra::Path&, const tovra::FileData&) override {}
    void delete_(const tovra::Path&, const tovra::FileData&) override {}
    void rename(const tovra::Path&, const tovra::FileData&, const tovra::Path&) override {}
    std::unique_ptr<tovra::FileInputStream> openInputStream(const tovra::Path&,
                                                            const tovra::FileData&) override {
        return nullptr;
    }
    std::unique_ptr<tovra::FileOutputStream> openOutputStream(const tovra::Path&, const tovra::FileData&,
                                                              tovra::FileOutputStreamFlags,
                                                              std::uint16_t) override {
        return nullptr;
    }
    tovra::FileInfo readInfo(const tovra::Path& path, const tovra::FileData&,
                             tovra::FileInfoFields) override {
        // Wraps the path alone and reads nothing; the records get their values in records().
        return tovra::FileInfo(get(path));
    }
    void writeAttributes(const tovra::Path&, const tovra::FileData&,
                         const std::vector<tovra::FileAttribute>&) override {}
    std::shared_ptr<tovra::FileWatcher> watch(const tovra::Path&, tovra::FileWatchMode,
                                              tovra::FileWatchHandler) override {
        return nullptr;
    }
    void flush(bool) override {}
};

// Names may repeat here, as no files are made from them. Only the last form contains i; the "file"
// form, for example, has 500 × 15 = 7,500 possible names for about 20,000 records, so the sorts
// also meet equal names.
std::string realisticName(std::mt19937& random, int i) {
    static const char* words[] = {"report", "Invoice",    "draft",   "notes",  "Budget",
                                  "photo",  "Screenshot", "backup",  "README", "main",
                                  "index",  "Makefile",   "setup",   "data",   "test",
                                  "Résumé", "übersicht",  "Project", "final",  "copy"};
    static const char* extensions[] = {".txt", ".pdf",  ".JPG", ".png", ".docx", ".cpp", ".h",  ".tar.gz",
                                       ".mp3", ".json", "",     ".md",  ".xlsx", ".zip", ".mov"};
    switch (random() % 5) {
    case 0:
        // Index 1 to 3 picks ".pdf", ".JPG" or ".png"; the number always has four digits, 1000 to
        // 9999.
        return "IMG_" + std::to_string(1000 + random() % 9000) + extensions[random() % 3 + 1];
    case 1:
        return std::string(words[random() % std::size(words)]) + " (" + std::to_string(random() % 20) + ")" +
               extensions[random() % std::size(extensions)];
    case 2:
        return std::string(words[random() % std::size(words)]) + "-" + std::to_string(2000 + random() % 25) +
               "-" + std::to_string(random() % 12 + 1) + extensions[random() % std::size(extensions)];
    case 3:
        return "file" + std::to_string(random() % 500) + extensions[random() % std::size(extensions)];
    default:
        return std::string(words[random() % std::size(words)]) + std::to_string(i) +
               extensions[random() % std::size(extensions)];
    }
}

const std::vector<tovra::FileInfo>& records() {
    // Built on the first call and shared by the three benchmarks, so they all sort the same names
    // in the same starting order. Each caller asks for it before its timed loop.
    static const std::vector<tovra::FileInfo> all = [] {
        // Has to be owned by a shared_ptr, because get() calls shared_from_this.
        const auto fileSystem = std::make_shared<NoFileSystem>();
        // The fixed seed keeps the records the same from run to run, so that times can be
        // compared.
        std::mt19937 random(20240611);
        std::vector<tovra::FileInfo> result;
        result.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            tovra::FileInfo info(
                fileSystem->get(tovra::Path::get("/home/user/Downloads/" + realisticName(random, i))));
            // About one record in ten is a folder, which gives an ordering that puts folders on
            // top two groups to separate.
            const bool folder = random() % 10 == 0;
            info.mode = static_cast<std::uint16_t>((folder ? S_IFDIR : S_IFREG) | 0644);
            // Folders all have size 0, so the sort by size meets about 10,000 equal keys and has
            // to settle their order in another way.
            info.size = folder ? 0 : static_cast<std::int64_t>(random() % 50'000'000);
            info.dateModified = 1'600'000'000 + static_cast<std::int64_t>(random() % 100'000'000);
            // Up to 999,999 seconds, or about 11.6 days, before the modification and never after
            // it.
            info.dateCreated = info.dateModified - static_cast<std::int64_t>(random() % 1'000'000);
            info.fields = tovra::FileInfoFields::stat | tovra::FileInfoFields::darwinAttributes;
            result.push_back(std::move(info));
        }
        return result;
    }();
    return all;
}

void sortRecords(benchmark::State& state, const tovra::ListOrdering& ordering) {
    const auto& all = records();
    // Copied and released while the clock is paused: only the sort is timed.
    std::vector<tovra::FileInfo> infos;
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the unsorted order; without the copy, every pass after the first would sort a
        // list that is already in order.
        infos = all;
        state.ResumeTiming();
        ordering.sort(infos);
        // Keeps the compiler from dropping the sort because nothing reads its result.
        benchmark::DoNotOptimize(infos.data());
    }
    // Six iterations of 100,000 records count as 600,000 items, from which the library works out a
    // rate.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void ListOrderingByName(benchmark::State& state) {
    // The temporary ordering lives until sortRecords returns, so passing it by reference is
    // enough.
    sortRecords(state, tovra::ListOrdering(tovra::NameFileComparator::instance(), true, true));
}

void ListOrderingBySize(benchmark::State& state) {
    sortRecords(state, tovra::ListOrdering(tovra::SizeFileComparator::instance(), true, true));
}

// The baseline moves bare strings and compares bytes: "Z" comes before "a", "file10" before
// "file2", and names starting with "ü" after all ASCII ones. Folders get no special place.
void StableSortNameBytes(benchmark::State& state) {
    std::vector<std::string> names;
    // The names are pulled out of the records before the loop, so that cost is not part of the
    // baseline.
    for (const auto& info : records())
        names.push_back(info.path().name());
    std::vector<std::string> sorted;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh unsorted copy with the clock paused, as in sortRecords, so both sides time
        // nothing but sorting.
        sorted = names;
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

// A fixed count gives all three benchmarks the same number of sorts. Real time is used, so work
// that a sort might hand to other threads would count as well.
BENCHMARK(ListOrderingByName)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(ListOrderingBySize)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(StableSortNameBytes)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

int main(int argc, char** argv) {
    // Each entry pairs an ordering with the byte sort as its baseline. The strings repeat the
    // benchmark functions' names and have to change with them.
    return bench::runWithRatios(argc, argv,
                                {{"ListOrderingByName", "StableSortNameBytes", 1.5},
                                 {"ListOrderingBySize", "StableSortNameBytes", 2.0}});
}
