// The file list widget at 100,000 rows:
//  - paging through the rows in the real ListScrollView, each page grabbed offscreen, beside a QTableView
//    over a QStandardItemModel of the same rows paged and grabbed the same way;
//  - the heap growth of making and painting the view at 100,000 rows beside the same at 1,000 rows
//    (mallinfo2), which shows that the view keeps nothing per row; and that it has no child widgets.
#include "Tovra/ListView/DisplayMode.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/ListViewDataSource.h"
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
QString sizeOf(std::int64_t row) {
    return QStringLiteral("%1 KB").arg(row % 977);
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

// Two columns of text per row, drawn for the rows the rectangle meets: what a table does per row.
class TextRowsDisplayMode final : public tovra::DisplayMode {
public:
    static constexpr double rowHeight = 20;
    explicit TextRowsDisplayMode(std::int64_t rows) : m_rows(rows) {}

    double contentHeight() const override { return double(m_rows) * rowHeight; }
    bool hasMultipleColumns() const override { return false; }
    std::optional<double> itemHeight() const override { return rowHeight; }
    void draw(QPainter& painter, const QRectF& rect) override {
        const auto first = std::max<std::int64_t>(0, std::int64_t(rect.top() / rowHeight));
        const auto last =
            std::min<std::int64_t>(m_rows - 1, std::int64_t(std::ceil(rect.bottom() / rowHeight)));
        for (std::int64_t row = first; row <= last; ++row) {
            const QRectF line(4, double(row) * rowHeight, rect.width() - 8, rowHeight);
            painter.drawText(line.adjusted(0, 0, -120, 0), Qt::AlignVCenter | Qt::AlignLeft, nameOf(row));
            painter.drawText(line, Qt::AlignVCenter | Qt::AlignRight, sizeOf(row));
        }
    }
    std::int64_t indexAt(QPointF point) const override {
        const auto row = std::int64_t(point.y() / rowHeight);
        return point.y() >= 0 && row < m_rows ? row : -1;
    }
    QRectF itemRect(std::int64_t index) const override {
        return {0, double(index) * rowHeight, 640, rowHeight};
    }
    std::function<std::int64_t(std::int64_t)> indexMover(tovra::MoveDirection) const override {
        return [](std::int64_t index) { return index; };
    }

private:
    std::int64_t m_rows;
};

struct OurList {
    std::shared_ptr<CountingDataSource> source;
    tovra::ListView* list = new tovra::ListView;
    tovra::ListScrollView scroll{list};

    explicit OurList(std::int64_t rows) : source(std::make_shared<CountingDataSource>(rows)) {
        list->setDataSource(source);
        list->setDisplayMode(std::make_unique<TextRowsDisplayMode>(rows));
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
    model = new QStandardItemModel(kRows, 2);
    for (int row = 0; row < kRows; ++row) {
        model->setItem(row, 0, new QStandardItem(nameOf(row)));
        model->setItem(row, 1, new QStandardItem(sizeOf(row)));
    }
    table = new QTableView;
    table->setModel(model);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(int(TextRowsDisplayMode::rowHeight));
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setShowGrid(false);
    table->setColumnWidth(0, 480);
    table->setColumnWidth(1, 140);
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
    QApplication::processEvents();
    const std::size_t before = mallinfo2().uordblks;
    std::size_t after = 0;
    {
        OurList list(rows);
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
    ours = new OurList(kRows);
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
