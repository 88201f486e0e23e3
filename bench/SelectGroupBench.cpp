// Select Group on a pane of 100,000 rows whose query matches a tenth of them, beside the same matcher
// looped over the names into a std::unordered_set of indices.
#include "Tovra/Actions/Selection/SelectGroupActions.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "bench/BenchRatio.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Times SelectGroupAction::changeSelection on an in-memory pane against a plain loop that runs the
// same matcher over the row names. Pane, names and matcher are function-local statics, built on
// first use and shared from then on. The action's result lands in the pane's model, where the
// benchmark reads it back; the loop gathers indices into its own set.
constexpr int kRows = 100'000;

class RowsModel final : public tovra::MutableListModel {
public:
    std::optional<tovra::FileInfo> folderInfo() const override { return std::nullopt; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    // No bounds check: the index has to lie between 0 and count() - 1.
    tovra::ListModelItem item(std::int64_t index) const override { return rows[std::size_t(index)]; }
    std::vector<std::int64_t> selectedIndices() const override { return selected; }
    std::int64_t selectedCount() const override { return std::int64_t(selected.size()); }
    // Replaces the whole selection without dropping duplicates, so a repeated index would count
    // twice in the size check that ends SelectGroup.
    void setSelectedIndices(const std::vector<std::int64_t>& indices) override { selected = indices; }

    std::vector<tovra::ListModelItem> rows;
    std::vector<std::int64_t> selected;
};

// Window, view and disposable are null, which leaves the action only the id and the model to work
// with.
class RowsPane final : public tovra::PaneContext {
public:
    std::string id() const override { return "bench"; }
    std::shared_ptr<tovra::WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<tovra::MutableListModel> model() const override { return list; }
    std::shared_ptr<tovra::PaneView> view() const override { return nullptr; }
    std::shared_ptr<tovra::DisposableContainer> disposable() const override { return nullptr; }

    std::shared_ptr<RowsModel> list = std::make_shared<RowsModel>();
};

// "row0" … "row99999": the query "/7$" matches every tenth.
const std::shared_ptr<RowsPane>& pane() {
    static const auto shared = [] {
        auto made = std::make_shared<RowsPane>();
        const auto& fileSystem = tovra::EmptyFileSystem::shared();
        for (int i = 0; i < kRows; ++i)
            made->list->rows.push_back(tovra::ListModelItem::file(
                tovra::FileInfo(fileSystem->get(tovra::Path::get("/data/row" + std::to_string(i))))));
        return made;
    }();
    return shared;
}

// Keeps the order of the pane's rows, so index i means the same row in both benchmarks.
const std::vector<std::string>& names() {
    static const auto all = [] {
        std::vector<std::string> result;
        for (const auto& row : pane()->list->rows)
            result.push_back(row.info().path().name());
        return result;
    }();
    return all;
}

const tovra::QuickSelectState::Matcher& matcher() {
    static const auto made = tovra::makeQueryMatcher("/7$", tovra::QuickSelectMode::regex).typed;
    return made;
}

void SelectGroup(benchmark::State& state) {
    const tovra::SelectGroupAction action({[] { return tovra::QuickSelectMode::regex; }});
    // The static in pane() keeps the pane alive once the temporary ActionContext is gone.
    const auto context = tovra::ActionContext(nullptr, pane(), nullptr).toWeak();
    for (auto _ : state) {
        // Without this, a selection left by an earlier iteration could satisfy the check after the
        // loop.
        pane()->list->selected.clear();
        action.changeSelection(context, matcher());
        benchmark::DoNotOptimize(pane()->list->selected.size());
    }
    // Names ending in 7 match: row7, row17 and so on to row99997, 10,000 in all.
    if (pane()->list->selected.size() != kRows / 10)
        state.SkipWithError("wrong number of matches");
}

void MatcherIntoSet(benchmark::State& state) {
    const auto& all = names();
    for (auto _ : state) {
        // Made anew in each iteration, so growing and freeing the set are part of the measured
        // time.
        std::unordered_set<std::int64_t> indices;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (matcher()(all[i]))
                indices.insert(std::int64_t(i));
        benchmark::DoNotOptimize(indices.size());
    }
}

} // namespace

BENCHMARK(SelectGroup)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(MatcherIntoSet)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"SelectGroup", "MatcherIntoSet", 1.3}});
}
