// The search bar taking 50 deliveries of 515 two-line rows (a file name over its path, as the look-up lists
// them), each handed over through the bar's collector and followed by an offscreen paint of the result list,
// beside a QListView over a QStandardItemModel given the same rows (name and path on two lines) and painted
// into an area of the same size. It also prints how many row widgets the bar made: only the rows in sight
// have one, whatever the number of rows delivered.
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/Popups/SearchBarItemCollectorImpl.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "Tovra/Popups/TwoLineSearchBarPresentation.h"
#include "bench/BenchRatio.h"

#include <QApplication>
#include <QListView>
#include <QStandardItem>
#include <QStandardItemModel>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tovra;

constexpr int kRows = 515;
constexpr int kDeliveries = 50;
constexpr int kRowHeight = 42;

// The queries typed one after the other; each delivery answers the next.
const char* const kQueries[] = {"r", "re", "rep", "repo", "report", "rpt", "0", "01", "pdf", "d"};

struct Delivery {
    SearchBarQuery query;
    std::vector<std::shared_ptr<SearchBarItem>> items;
    // The same rows' texts for the list.
    std::vector<std::pair<std::string, std::string>> texts;
};

// Deliveries differ in their rows, as the ranking of a longer query changes them.
std::vector<Delivery> makeDeliveries() {
    std::vector<Delivery> deliveries;
    for (int d = 0; d < kDeliveries; ++d) {
        Delivery delivery;
        delivery.query.text = kQueries[d % std::size(kQueries)];
        for (int row = 0; row < kRows; ++row) {
            const int n = (row * 7 + d * 13) % 100'000;
            char name[40];
            std::snprintf(name, sizeof name, "report %05d.pdf", n);
            const std::string folder =
                "/home/user/Documents/projects/project " + std::to_string(n % 37) + "/";
            delivery.items.push_back(
                std::make_shared<LookUpSearchBarPathItem>(Path::get(folder + name), name, false));
            delivery.texts.emplace_back(name, folder + name);
        }
        deliveries.push_back(std::move(delivery));
    }
    return deliveries;
}

// Made in main() and gone before the application object.
std::vector<Delivery> deliveries;
std::shared_ptr<SearchBarWindowController> bar;
QStandardItemModel* model = nullptr;
QListView* list = nullptr;

void BM_SearchBarDeliveries(benchmark::State& state) {
    for (auto _ : state) {
        for (const Delivery& delivery : deliveries) {
            SearchBarItemCollectorImpl(delivery.query, bar).collect(delivery.items, true);
            benchmark::DoNotOptimize(bar->tableView()->viewport()->grab().cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_SearchBarDeliveries)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_QListViewDeliveries(benchmark::State& state) {
    const QSize rowSize(list->viewport()->width(), kRowHeight);
    for (auto _ : state) {
        for (const Delivery& delivery : deliveries) {
            QList<QStandardItem*> rows;
            rows.reserve(kRows);
            for (const auto& [name, path] : delivery.texts) {
                auto* row = new QStandardItem(QString::fromStdString(name) + QLatin1Char('\n') +
                                              QString::fromStdString(path));
                row->setSizeHint(rowSize);
                rows.append(row);
            }
            model->clear();
            model->appendColumn(rows);
            // A list view lays its items out late, on a timer; a grab before that paints no rows at all.
            list->doItemsLayout();
            benchmark::DoNotOptimize(list->viewport()->grab().cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_QListViewDeliveries)->Unit(benchmark::kMillisecond)->Iterations(20);

void openBar() {
    SearchBarWindowController::Options options;
    options.title = "Look Up";
    options.presentation =
        std::make_shared<TwoLineSearchBarPresentation>(makeTwoLineSearchBarTextAttributes());
    bar = SearchBarWindowController::open(std::move(options), nullptr);
    SearchBarItemCollectorImpl(deliveries.front().query, bar).collect(deliveries.front().items, true);
    QCoreApplication::processEvents();
}

void makeList() {
    model = new QStandardItemModel;
    list = new QListView;
    list->setModel(model);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->show();
    // Both paint the same area: the list's viewport takes the bar's result list size.
    const QSize wanted = bar->tableView()->viewport()->size();
    list->resize(wanted);
    QCoreApplication::processEvents();
    list->resize(list->size() + (wanted - list->viewport()->size()));
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::MainQueue::recordMainThread();
    QApplication app(argc, argv);
    deliveries = makeDeliveries();
    openBar();
    makeList();
    std::printf("painted area: search bar results %dx%d, list viewport %dx%d\n",
                bar->tableView()->viewport()->width(), bar->tableView()->viewport()->height(),
                list->viewport()->width(), list->viewport()->height());
    const int result =
        bench::runWithRatios(argc, argv, {{"BM_SearchBarDeliveries", "BM_QListViewDeliveries", 1.3}});
    std::printf("row widgets made: %d for %d deliveries of %d rows\n", bar->tableView()->rowViewsMade(),
                kDeliveries + 1, kRows);
    bar->close();
    bar.reset();
    delete list;
    delete model;
    QCoreApplication::sendPostedEvents();
    deliveries.clear();
    std::fflush(stdout);
    return result;
}
