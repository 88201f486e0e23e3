// Drawing a file list in the table display mode, one 1000 × 800 screen at a time at 200 scroll positions:
//  - 100,000 rows (icon, name, size, modified) beside a QTableView over a QStandardItemModel of the same
//    rows rendered into the same image;
//  - 100,000 rows beside 1,000 rows: a screen should cost the same whatever the list's length.
#include "Tovra/FileSystems/EmptyFileSystem.h"
#include "Tovra/ListView/IconPixmapCache.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/ListView/TableDisplayMode.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/MutableListModel.h"
#include "bench/BenchRatio.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kRows = 100'000;
// Serves both as the iteration count and as the divisor of the scroll position, so one run goes
// from the top of the list to its very end.
constexpr int kPositions = 200;
constexpr QSize kScreen(1000, 800);
// Used for the QTableView only; the table mode is not given a row height here. At 18 pixels, 800
// pixels show about 45 rows.
constexpr double kRowHeight = 18;

class ByteMetrics final : public tovra::Metrics {
public:
    std::string formatDate(std::int64_t seconds) const override {
        // Not a calendar conversion, only a cheap text that varies by day. Row 0 has 1,700,000,000
        // seconds, which is day 19675; 19675 % 12 is 7 and 19675 % 28 is 19, so the text is
        // "2026-8-20 10:00".
        const std::int64_t day = seconds / 86400;
        return "2026-" + std::to_string(1 + day % 12) + "-" + std::to_string(1 + day % 28) + " 10:00";
    }
    // Integer division drops the rest: 100,000 gives "100 KB" and 999 gives "0 KB".
    std::string formatSize(std::int64_t bytes) const override { return std::to_string(bytes / 1000) + " KB"; }
};

// The widget's cells take their texts from the same formatter that the table mode gets as its
// metrics, so neither side has cheaper strings.
std::string sizeText(std::int64_t bytes) {
    return ByteMetrics().formatSize(bytes);
}
std::string dateText(std::int64_t seconds) {
    return ByteMetrics().formatDate(seconds);
}

// Rows of both list lengths have texts of the same lengths, so that only the length of the list differs.
tovra::FileInfo fileAt(int i) {
    // The padded number keeps each name at 19 characters up to row 999,999, which fits the buffer
    // with its terminator.
    char name[32];
    std::snprintf(name, sizeof name, "document %06d.pdf", i);
    tovra::FileInfo info(
        tovra::EmptyFileSystem::shared()->get(tovra::Path::get(std::string("/home/user/Downloads/") + name)));
    info.fields = tovra::FileInfoFields::stat;
    info.mode = S_IFREG | 0644;
    // Sizes run from 100,000 to 999,000 and then repeat, so the formatted text has six characters
    // in every row, "100 KB" to "999 KB".
    info.size = 100'000 + (i % 900) * 1000;
    // One hour per row, computed in int. The last row, 99,999, gives 2,059,996,400; the sum fits
    // up to row 124,300, so a longer list needs 64-bit arithmetic here.
    info.dateModified = 1'700'000'000 + i * 3600;
    return info;
}

// A QPixmap needs the application object, so this may run only after main has created it.
QIcon squareIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x3874d8));
    return QIcon(pixmap);
}

class Rows final : public tovra::MutableListModel {
public:
    // All items are built up front, outside the timed loop, so that drawing pays only for fetching
    // them.
    explicit Rows(int count) {
        m_items.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_items.push_back(tovra::ListModelItem::file(fileAt(i)));
    }
    std::optional<tovra::FileInfo> folderInfo() const override { return std::nullopt; }
    std::int64_t count() const override { return static_cast<std::int64_t>(m_items.size()); }
    // Returns a copy and does not check the range: index must be from 0 to count() - 1.
    tovra::ListModelItem item(std::int64_t index) const override {
        return m_items[static_cast<std::size_t>(index)];
    }
    // The same row that the QTableView gets as its current index.
    std::int64_t currentIndex() const override { return 3; }
    // Rows 0, 10, 20 and so on, so that wherever the list is scrolled, a screen holds four or five
    // selected rows.
    bool isSelected(std::int64_t index) const override { return index % 10 == 0; }
    std::int64_t rawIndex(std::int64_t index) const override { return index; }

private:
    std::vector<tovra::ListModelItem> m_items;
};

// Every row loaded already, as after the first pass over it.
class LoadedRows final : public tovra::LazyPaneStateManager {
public:
    explicit LoadedRows(std::size_t count) : m_state(count) {
        tovra::LazyItemStateImpl item;
        item.loaded = true;
        // One icon name for all rows, so the icon column does not bring in a new name at each
        // scroll position.
        item.icon = tovra::Icon::themeName("document");
        for (std::size_t i = 0; i < count; ++i)
            m_state.setItemState(static_cast<std::int64_t>(i), item);
    }
    const tovra::LazyPaneStateImpl& mutableState() const override { return m_state; }
    void resetState(std::size_t count) override { m_state = tovra::LazyPaneStateImpl(count); }
    // Ignored, since the constructor has already set the state of each row; no loading can start
    // in the middle of a timed draw.
    void requestItemState(std::vector<Row>, tovra::LazyPaneStateImpl) override {}

private:
    tovra::LazyPaneStateImpl m_state;
};

class Pane final : public tovra::PaneState {
public:
    // The model and the row states must have the same length, so both are made from the one count.
    explicit Pane(int count)
        : m_rows(std::make_shared<Rows>(count)), m_lazy(static_cast<std::size_t>(count)) {
        // The widths, 80 and 135, are repeated for columns 1 and 2 of the QTableView; change them
        // together.
        m_columns = tovra::parseTableColumns(">size:80,modified:135", tovra::TableColumnManager());
    }
    tovra::MutableListModel& model() const override { return *m_rows; }
    // The pointer stays empty, because drawTable constructs the display mode itself and the setter
    // below ignores its argument.
    const std::shared_ptr<tovra::DisplayModeFactory>& displayModeFactory() const override {
        return m_factory;
    }
    void setDisplayModeFactory(std::shared_ptr<tovra::DisplayModeFactory>) override {}
    const std::vector<std::shared_ptr<tovra::TableColumnState>>& columns() const override {
        return m_columns;
    }
    void setColumns(std::vector<std::shared_ptr<tovra::TableColumnState>>) override {}
    // The interface asks for a mutable reference from a const method. The cast is valid as long as
    // the Pane itself is not declared const, as in drawTable.
    tovra::LazyPaneStateManager& lazyState() const override { return const_cast<LoadedRows&>(m_lazy); }

private:
    std::shared_ptr<Rows> m_rows;
    LoadedRows m_lazy;
    std::vector<std::shared_ptr<tovra::TableColumnState>> m_columns;
    std::shared_ptr<tovra::DisplayModeFactory> m_factory;
};

class Screen final : public tovra::DisplayModeListViewDataProvider {
public:
    bool isWindowKey() const override { return true; }
    QSizeF viewportSize() const override { return QSizeF(kScreen); }
    bool isFocused() const override { return true; }
    // Row numbers start at 0, so -1 matches no row.
    std::int64_t dragDropTargetIndex() const override { return -1; }
};

class ImmediateQueue final : public platform::DispatchQueue {
public:
    // Runs the item on the calling thread before returning, so pixmap work handed to the queue
    // during a draw is finished, and timed, within that draw.
    void async(platform::WorkItem item) override { item(); }
    std::string label() const override { return "immediate"; }
};

const tovra::Theme& theme() {
    // Parsed once, on the first call; later calls only return the reference.
    static const tovra::Theme theme =
        tovra::Theme::fromNodra(*nodra::parse("files: {background: {current: #3874d8, selected: #c8d8f0}, "
                                              "text: {normal: #202020, current: #ffffff}}",
                                              nodra::Options::config));
    return theme;
}

tovra::IconPixmapCache& pixmaps() {
    // Declared before the cache, which keeps pointers to it: statics are destroyed in reverse
    // order, so the queue outlives the cache.
    static ImmediateQueue queue;
    static tovra::IconPixmapCache cache({[](const std::string&) { return QImage(); },
                                         [](const QString&) { return squareIcon(); }, &queue, &queue});
    return cache;
}

// The pane, the mode and the image are set up before the loop and not timed. Clearing the image is
// timed, as it is for the QTableView.
void drawTable(benchmark::State& state, int rows) {
    Pane pane(rows);
    tovra::DisplayModeEnvironment environment;
    environment.settings.font = QFont("DejaVu Sans", 12);
    environment.theme = []() -> const tovra::Theme& { return theme(); };
    environment.pixmaps = &pixmaps();
    environment.metrics = std::make_shared<ByteMetrics>();
    tovra::TableDisplayMode mode(pane, std::make_shared<Screen>(), environment);
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    const double range = mode.contentHeight() - kScreen.height();
    int position = 0;
    for (auto _ : state) {
        // Position 0 gives 0 and position 199 gives the whole range, so the last screen ends at
        // the bottom of the content. The range is a double, so the division loses nothing.
        const double top = range * (position++ % kPositions) / (kPositions - 1);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Drawing uses content coordinates: the shift puts the content line at top on the image's
        // first line, and the rectangle passed to draw names the visible part in the same
        // coordinates.
        painter.translate(0, -top);
        mode.draw(painter, QRectF(0, top, kScreen.width(), kScreen.height()));
    }
}

void TableModeAt100000(benchmark::State& state) {
    drawTable(state, kRows);
}
void TableModeAt1000(benchmark::State& state) {
    drawTable(state, 1'000);
}

void QTableViewAt100000(benchmark::State& state) {
    QStandardItemModel model(kRows, 3);
    const QIcon icon = squareIcon();
    for (int i = 0; i < kRows; ++i) {
        const tovra::FileInfo info = fileAt(i);
        auto* name = new QStandardItem(icon, QString::fromStdString(info.name()));
        // The model takes ownership of the items, so nothing here deletes them.
        model.setItem(i, 0, name);
        auto* size = new QStandardItem(QString::fromStdString(sizeText(info.size)));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.setItem(i, 1, size);
        model.setItem(i, 2, new QStandardItem(QString::fromStdString(dateText(info.dateModified))));
    }
    QTableView view;
    view.setModel(&model);
    view.setFont(QFont("DejaVu Sans", 12));
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    // Fixed heights spare the view from measuring the rows' contents.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(static_cast<int>(kRowHeight));
    view.setShowGrid(false);
    view.setIconSize(QSize(16, 16));
    // Makes the scroll bar count pixels instead of rows, so both sides stop at comparable
    // positions.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(kScreen);
    // 785 + 80 + 135 is 1000, so the columns fill the screen exactly.
    view.setColumnWidth(0, kScreen.width() - 215);
    view.setColumnWidth(1, 80);
    view.setColumnWidth(2, 135);
    view.setCurrentIndex(model.index(3, 0));
    view.show();
    // Lets the pending show and layout events run, so that the scroll bar has its final range
    // before the loop reads its maximum.
    QApplication::processEvents();
    QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = view.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Multiplies before dividing, as the integer division would otherwise give 0 for all but
        // the last position. The maximum is 100,000 × 18 - 800 = 1,799,200, and 199 times that
        // still fits an int.
        bar->setValue(bar->maximum() * (position++ % kPositions) / (kPositions - 1));
        image.fill(Qt::white);
        view.viewport()->render(&image);
    }
}

} // namespace

// As many iterations as positions, so each benchmark draws every position once.
BENCHMARK(TableModeAt100000)->Unit(benchmark::kMicrosecond)->Iterations(kPositions)->UseRealTime();
BENCHMARK(TableModeAt1000)->Unit(benchmark::kMicrosecond)->Iterations(kPositions)->UseRealTime();
BENCHMARK(QTableViewAt100000)->Unit(benchmark::kMicrosecond)->Iterations(kPositions)->UseRealTime();

int main(int argc, char** argv) {
    // Must come before the QApplication, which chooses its platform plugin when constructed. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The strings repeat the names of the benchmark functions, so renaming one means changing it
    // here too.
    return bench::runWithRatios(
        argc, argv, {{"TableModeAt100000", "QTableViewAt100000"}, {"TableModeAt100000", "TableModeAt1000"}});
}
