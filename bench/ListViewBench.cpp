// The file list widget at 100,000 rows, drawn by the table display mode:
//  - paging through the rows in the real ListScrollView, each page grabbed offscreen, beside a QTableView
//    over a QStandardItemModel of the same names paged and grabbed the same way;
//  - the heap growth of making and painting the view at 100,000 rows beside the same at 1,000 rows
//    (mallinfo2), which shows that the view keeps nothing per row; and that it has no child widgets.
#include "Nodra/Nodra.h"
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/ListViewDataSource.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableDisplayMode.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/MutableListModel.h"
#include "bench/BaselineTable.h"
#include "bench/BenchRatio.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100'000;
constexpr int kPages = 200;
constexpr QSize kViewport(640, 480);

QString nameOf(std::int64_t row) {
    return QStringLiteral("file %1.txt").arg(row);
}

// Rows known only by number, as a list model's are.
class CountingDataSource final : public tovra::ListViewDataSource {
public:
    explicit CountingDataSource(std::int64_t rows) : m_rows(rows) {}
    std::optional<tovra::ListViewItem> folderItem() const override { return std::nullopt; }
    std::int64_t count() const override { return m_rows; }
    tovra::ListViewItem item(std::int64_t) const override { return {}; }
    std::int64_t currentIndex() const override { return 0; }
    bool isSelected(std::int64_t) const override { return false; }

private:
    std::int64_t m_rows;
};

// Rows in memory, as a loaded folder's.
class RowsModel final : public tovra::MutableListModel {
public:
    explicit RowsModel(std::int64_t rows) {
        const auto& fileSystem = tovra::EmptyFileSystem::shared();
        m_items.reserve(std::size_t(rows));
        for (std::int64_t row = 0; row < rows; ++row) {
            tovra::FileInfo info(
                fileSystem->get(tovra::Path::get("/home/user/" + nameOf(row).toStdString())));
            info.mode = 0100644;
            info.size = row * 1000;
            info.fields = tovra::FileInfoFields::stat;
            m_items.push_back(tovra::ListModelItem::file(std::move(info)));
        }
    }
    std::optional<tovra::FileInfo> folderInfo() const override { return std::nullopt; }
    std::int64_t count() const override { return std::int64_t(m_items.size()); }
    tovra::ListModelItem item(std::int64_t index) const override { return m_items.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return 0; }
    std::int64_t rawIndex(std::int64_t index) const override { return index; }

private:
    std::vector<tovra::ListModelItem> m_items;
};

// Lazy row data that stays empty: the bench measures drawing, not loading.
class IdleLazyState final : public tovra::LazyPaneStateManager {
public:
    explicit IdleLazyState(std::size_t rows) : m_state(rows) {}
    const tovra::LazyPaneStateImpl& mutableState() const override { return m_state; }
    void resetState(std::size_t count) override { m_state = tovra::LazyPaneStateImpl(count); }
    void requestItemState(std::vector<Row>, tovra::LazyPaneStateImpl) override {}

private:
    tovra::LazyPaneStateImpl m_state;
};

class BenchPaneState final : public tovra::PaneState {
public:
    explicit BenchPaneState(std::int64_t rows)
        : m_model(std::make_shared<RowsModel>(rows)),
          m_lazy(std::make_shared<IdleLazyState>(std::size_t(rows))) {}
    tovra::MutableListModel& model() const override { return *m_model; }
    const std::shared_ptr<tovra::DisplayModeFactory>& displayModeFactory() const override {
        return m_factory;
    }
    void setDisplayModeFactory(std::shared_ptr<tovra::DisplayModeFactory> factory) override {
        m_factory = std::move(factory);
    }
    const std::vector<std::shared_ptr<tovra::TableColumnState>>& columns() const override {
        return m_columns;
    }
    void setColumns(std::vector<std::shared_ptr<tovra::TableColumnState>> columns) override {
        m_columns = std::move(columns);
    }
    tovra::LazyPaneStateManager& lazyState() const override { return *m_lazy; }

private:
    std::shared_ptr<RowsModel> m_model;
    std::shared_ptr<IdleLazyState> m_lazy;
    std::shared_ptr<tovra::DisplayModeFactory> m_factory;
    std::vector<std::shared_ptr<tovra::TableColumnState>> m_columns;
};

const tovra::Theme& theme() {
    static const tovra::Theme value = tovra::Theme::fromNodra(*nodra::parse("", nodra::Options::config));
    return value;
}

// The rows are made beforehand: they are the pane's, not the view's.
struct OurList {
    std::shared_ptr<CountingDataSource> source;
    tovra::ListView* list = new tovra::ListView;
    tovra::ListScrollView scroll{list};

    explicit OurList(BenchPaneState& state)
        : source(std::make_shared<CountingDataSource>(state.model().count())) {
        list->setDataSource(source);
        tovra::DisplayModeEnvironment environment;
        environment.theme = theme;
        list->setDisplayMode(
            std::make_unique<tovra::TableDisplayMode>(state, list->dataProvider(), std::move(environment)));
        scroll.resize(kViewport);
        scroll.show();
    }
};

// Grabs kPages pages spread evenly over the whole scroll range.
template <class Scroller>
void pageThrough(benchmark::State& state, QAbstractScrollArea& area, Scroller grab) {
    QScrollBar* bar = area.verticalScrollBar();
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page) {
            bar->setValue(int(std::int64_t(bar->maximum()) * page / (kPages - 1)));
            benchmark::DoNotOptimize(grab().cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

// Made in main() and gone before the application object.
OurList* ours = nullptr;
QStandardItemModel* model = nullptr;
QTableView* table = nullptr;

void BM_ListScrollViewPages(benchmark::State& state) {
    pageThrough(state, ours->scroll, [] { return ours->list->grab(); });
}
BENCHMARK(BM_ListScrollViewPages)->Unit(benchmark::kMillisecond);

void makeTable() {
    model = new QStandardItemModel(kRows, 1);
    table = bench::makeBaselineTable(model, nameOf, *ours->list->displayMode()->itemHeight());
    table->horizontalHeader()->hide();
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->resize(kViewport);
    table->show();
}

void BM_QTableViewPages(benchmark::State& state) {
    pageThrough(state, *table, [] { return table->viewport()->grab(); });
}
BENCHMARK(BM_QTableViewPages)->Unit(benchmark::kMillisecond);

// Heap bytes in use after making, showing and painting a list of rows rows, less those before.
std::size_t heapGrowth(std::int64_t rows) {
    BenchPaneState state(rows);
    QApplication::processEvents();
    const std::size_t before = mallinfo2().uordblks;
    std::size_t after = 0;
    {
        OurList list(state);
        list.scroll.verticalScrollBar()->setValue(list.scroll.verticalScrollBar()->maximum() / 2);
        list.list->grab();
        QApplication::processEvents();
        after = mallinfo2().uordblks;
        if (!list.list->findChildren<QWidget*>().isEmpty())
            std::printf("the list view has child widgets\n");
    }
    return after > before ? after - before : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first view pays for fonts and styles; measure after it.
    heapGrowth(1000);
    const std::size_t small = heapGrowth(1'000), large = heapGrowth(kRows);
    std::printf(
        "heap growth of the view: %zu bytes at %d rows, %zu bytes at 1,000 rows, difference %lld bytes"
        " (aim under 65,536)\n",
        large, kRows, small, static_cast<long long>(large) - static_cast<long long>(small));
    BenchPaneState state(kRows);
    ours = new OurList(state);
    std::printf("child widgets of the list view: %lld\n",
                static_cast<long long>(ours->list->findChildren<QWidget*>().size()));
    makeTable();
    const int result = bench::runWithRatios(argc, argv, {{"BM_ListScrollViewPages", "BM_QTableViewPages"}});
    delete table;
    delete model;
    delete ours;
    std::fflush(stdout);
    return result;
}
