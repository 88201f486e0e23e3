// A pane's per-row logic at 100,000 rows, each beside a plain baseline measured in the same run:
//  - the quick-select word matcher over every name, beside lower-casing each name and std::string::find;
//  - restoring cursor and selection after a reload (10,000 selected), beside looking every row's path up
//    in a std::unordered_set<std::string> of the selected paths;
//  - a drawing pass's snapshot of the lazy row state plus a request of 50 rows, at 100,000 entries beside
//    the same at 1,000 entries.
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/ListView/LazyPaneStateManager.h"
#include "Tovra/Panes/PreservedState.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "TovraApi/UI/ListModel.h"
#include "bench/BenchRatio.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kRows = 100'000;
// Must divide kRows evenly, because preserved() steps by kRows / kSelected: 100,000 / 10,000 gives
// a step of 10 and exactly 10,000 files. With 30,000 the step would round down to 3 and select
// 33,334, and the check in FullRestore would fail.
constexpr int kSelected = 10'000;

// Picks one of four name shapes. The first three can give only 27,000, 6,000 and 7,500 different
// names, so they repeat; the last contains i, which lets files() reach 100,000 distinct names.
std::string realisticName(std::mt19937& random, int i) {
    static const char* words[] = {"report", "Invoice",    "draft",   "notes",  "Budget",
                                  "photo",  "Screenshot", "backup",  "README", "main",
                                  "index",  "Makefile",   "setup",   "data",   "test",
                                  "Résumé", "übersicht",  "Project", "final",  "copy"};
    static const char* extensions[] = {".txt", ".pdf",  ".JPG", ".png", ".docx", ".cpp", ".h",  ".tar.gz",
                                       ".mp3", ".json", "",     ".md",  ".xlsx", ".zip", ".mov"};
    switch (random() % 4) {
    case 0:
        // The index runs from 1 to 3, so these names end in .pdf, .JPG or .png.
        return "IMG_" + std::to_string(1000 + random() % 9000) + extensions[random() % 3 + 1];
    case 1:
        return std::string(words[random() % std::size(words)]) + " (" + std::to_string(random() % 20) + ")" +
               extensions[random() % std::size(extensions)];
    case 2:
        return std::string(words[random() % std::size(words)]) + "_" + std::to_string(2000 + random() % 25) +
               extensions[random() % std::size(extensions)];
    default:
        return std::string(words[random() % std::size(words)]) + std::to_string(i) +
               extensions[random() % std::size(extensions)];
    }
}

const std::vector<tovra::File>& files() {
    static const std::vector<tovra::File> all = [] {
        const auto& fileSystem = tovra::EmptyFileSystem::shared();
        // A fixed seed gives the same names on every run, so results from different runs can be
        // compared.
        std::mt19937 random(20261214);
        std::vector<tovra::File> result;
        result.reserve(kRows);
        std::unordered_set<std::string> seen;
        // A repeated name is dropped and drawn again with the same i. The loop still ends, because
        // the shape that contains i has not been used with that i before and is accepted.
        while (result.size() < kRows) {
            // Names in a folder are distinct.
            std::string name = realisticName(random, static_cast<int>(result.size()));
            if (seen.insert(name).second)
                result.push_back(fileSystem->get(tovra::Path::get("/home/user/Downloads/" + name)));
        }
        return result;
    }();
    return all;
}

const std::vector<std::string>& names() {
    // Copied out once so that taking the name from a path is not part of the matching time.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> result;
        for (const auto& file : files())
            result.push_back(file.path().name());
        return result;
    }();
    return all;
}

void WordMatcher(benchmark::State& state) {
    // Built before the loop, so only applying it is timed. Of the words above only "report"
    // contains "rep".
    const auto matcher = tovra::makeQueryMatcher("rep", tovra::QuickSelectMode::word).typed;
    const auto& all = names();
    for (auto _ : state) {
        int matches = 0;
        for (const auto& name : all)
            matches += matcher(name) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void LowercaseFind(benchmark::State& state) {
    const auto& all = names();
    for (auto _ : state) {
        int matches = 0;
        for (const auto& name : all) {
            // The copy is part of the baseline's cost: each name is lower-cased in a fresh string
            // and the original stays as it was.
            std::string lower = name;
            // Taking the byte as unsigned char matters: std::tolower is undefined for negative
            // values other than EOF, which the UTF-8 bytes of "Résumé" would be where char is
            // signed.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            matches += lower.find("rep") != std::string::npos ? 1 : 0;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The reloaded list: the same files in reverse order, so every raw index changed.
class ReloadedState final : public tovra::PreservableListState {
public:
    ReloadedState() {
        const auto& all = files();
        // The file at index i moves to 99,999 - i, so the first file ends up in the last row.
        entries.assign(all.rbegin(), all.rend());
        // Row i shows raw index i, so display rows and raw indices are the same numbers in this
        // list.
        for (std::int64_t i = 0; i < kRows; ++i)
            rows.push_back(i);
    }
    bool hasLoadedFolder() const override { return true; }
    // The span points into rows, which is filled in the constructor and must not grow while a
    // caller holds the span.
    std::span<const std::int64_t> displayRawIndices() const override { return rows; }
    const tovra::File& entryFile(std::int64_t rawIndex) const override {
        return entries[static_cast<std::size_t>(rawIndex)];
    }
    std::int64_t cursorIndex() const override { return cursor; }
    void setCursorIndex(std::int64_t index) override { cursor = index; }
    const RawIndexSet& selectedEntries() const override { return selected; }
    void setSelectedEntries(RawIndexSet rawIndices) override { selected = std::move(rawIndices); }

    std::vector<tovra::File> entries;
    std::vector<std::int64_t> rows;
    std::int64_t cursor = -1;
    RawIndexSet selected;
};

// Every tenth file selected; the cursor file is gone, its next row is the last one.
tovra::FullPreservedState preserved() {
    tovra::FullPreservedState kept;
    // No generated name is "gone", so the cursor file cannot be found and the restore has to turn
    // to next.
    kept.current = tovra::EmptyFileSystem::shared()->get(tovra::Path::get("/home/user/Downloads/gone"));
    kept.next = files().front();
    // Differs on purpose from the row of next, 99,999, so a restore that went by the old index
    // would show in the cursor check.
    kept.currentIndex = 5;
    // The selection is optional and has to be given a value before files can be appended.
    kept.selection.emplace();
    for (int i = 0; i < kRows; i += kRows / kSelected)
        kept.selection->push_back(files()[static_cast<std::size_t>(i)]);
    return kept;
}

void FullRestore(benchmark::State& state) {
    const tovra::FullPreservedState kept = preserved();
    ReloadedState reloaded;
    for (auto _ : state) {
        // Clearing the last pass's result is not timed, and it makes each pass set the cursor and
        // selection afresh.
        state.PauseTiming();
        reloaded.cursor = -1;
        reloaded.selected.clear();
        state.ResumeTiming();
        kept.restore(reloaded);
        benchmark::DoNotOptimize(reloaded.selected.size());
    }
    // Checked once, outside the timed loop, on the result of the last pass: 10,000 selected rows,
    // and the cursor at 99,999, where the first file landed.
    if (reloaded.selected.size() != kSelected || reloaded.cursor != kRows - 1)
        state.SkipWithError("restore found the wrong rows");
}

void UnorderedSetLookups(benchmark::State& state) {
    std::unordered_set<std::string> selected;
    const tovra::FullPreservedState kept = preserved();
    // The set is filled before the loop, so the baseline pays only for the 100,000 lookups, of
    // which 10,000 succeed.
    for (const auto& file : *kept.selection)
        selected.insert(file.path().rawValue());
    const ReloadedState reloaded;
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& file : reloaded.entries)
            found += selected.contains(file.path().rawValue()) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

// Takes jobs and drops them: only the drawing pass's own work is measured.
class DroppingQueue final : public platform::DispatchQueue {
public:
    // As no job runs, no row becomes loaded, and each pass requests the same 50 rows as the first.
    void async(platform::WorkItem) override {}
    std::string label() const override { return "dropping"; }
};

void snapshotAndRequest(benchmark::State& state, std::size_t entries) {
    // Static because the manager is given plain pointers to it, so it has to outlive each manager
    // made here.
    static DroppingQueue queue;
    tovra::LazyPaneStateManagerImpl::Environment environment;
    environment.background = &queue;
    environment.main = &queue;
    const auto manager = std::make_shared<tovra::LazyPaneStateManagerImpl>(std::move(environment));
    // The count must be at least 50, since the loop below reads the state of rows 0 to 49.
    manager->resetState(entries);
    // The items are the same 50 at either size, so the number of entries is the only difference
    // between the two runs.
    std::vector<tovra::ListModelItem> items;
    for (std::size_t i = 0; i < 50; ++i)
        items.push_back(tovra::ListModelItem::file(tovra::FileInfo(files()[i])));
    for (auto _ : state) {
        const tovra::LazyPaneStateImpl snapshot = manager->mutableState();
        std::vector<tovra::LazyPaneStateManager::Row> rows;
        rows.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Reading the snapshot instead of the manager means that all rows of a pass are judged
            // by the same state, which is then passed on with the request.
            if (!snapshot[static_cast<std::int64_t>(i)].isLoaded())
                rows.emplace_back(static_cast<std::int64_t>(i), items[i]);
        }
        manager->requestItemState(std::move(rows), snapshot);
    }
}

void SnapshotAndRequestAt100000(benchmark::State& state) {
    snapshotAndRequest(state, kRows);
}
void SnapshotAndRequestAt1000(benchmark::State& state) {
    snapshotAndRequest(state, 1'000);
}

} // namespace

BENCHMARK(WordMatcher)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(LowercaseFind)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(FullRestore)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(UnorderedSetLookups)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
// No fixed count here: one pass is short, so the library chooses how many to run.
BENCHMARK(SnapshotAndRequestAt100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SnapshotAndRequestAt1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    // The measured benchmark comes first in each pair and its comparison second. In the last pair
    // a ratio near 1 means the pass does not depend on the folder's size; work on every entry
    // would push it towards 100.
    return bench::runWithRatios(argc, argv,
                                {{"WordMatcher", "LowercaseFind"},
                                 {"FullRestore", "UnorderedSetLookups"},
                                 {"SnapshotAndRequestAt100000", "SnapshotAndRequestAt1000"}});
}
