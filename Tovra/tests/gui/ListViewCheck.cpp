// Two file lists in the table display mode over two temporary folders, read by the real list model: the wheel
// scrolls the first to its end, then a file row of it is dragged in small steps onto a folder row of the
// second.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/ListScrollView.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/TableDisplayMode.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/tests/ListModelTestSupport.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/UI/PaneContext.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPoint>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tovra::gui {
namespace {

class ModelPane final : public PaneContext {
public:
    explicit ModelPane(std::shared_ptr<MutableListModel> model) : m_model(std::move(model)) {}
    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return m_model; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

private:
    std::shared_ptr<MutableListModel> m_model;
};

// What the lists read of the application: a configuration with a theme, and the real task queue.
std::shared_ptr<GlobalContext> listCheckContext() {
    auto context = std::make_shared<CheckContext>();
    context->config = std::make_shared<test::TextConfiguration>(
        "", "files: {background: {normal: #ffffff, alternate: #eef3f8}, dragDropSelection: {color: #0000ff, "
            "width: 2}}");
    context->queue = AsyncTaskQueueImpl::make(1);
    return context;
}

// One pane's list: the real model over a folder, the table display mode, the data source, list view and
// scroll view.
struct Pane {
    std::shared_ptr<test::RecordingHandler> handler = std::make_shared<test::RecordingHandler>();
    std::shared_ptr<MutableListModelImpl> model = std::make_shared<MutableListModelImpl>(handler);
    PaneStateImpl state{model, nullptr, LazyPaneStateManagerImpl::Environment{}};
    std::shared_ptr<ModelPane> pane = std::make_shared<ModelPane>(model);
    std::shared_ptr<PaneListViewDataSource> source = std::make_shared<PaneListViewDataSource>(pane);
    std::shared_ptr<test::RecordingDelegate> delegate = std::make_shared<test::RecordingDelegate>();
    ListView* list = new ListView;
    ListScrollView* scroll = new ListScrollView(list);

    explicit Pane(const std::string& folder) {
        list->setDataSource(source);
        list->setDelegate(delegate);
        list->setTaskQueue(globalContext()->taskQueue());
        list->setDisplayMode(std::make_unique<TableDisplayMode>(
            state, list->dataProvider(),
            DisplayModeEnvironment::from(globalContext()->configuration(), globalContext()->metrics(),
                                         nullptr)));
        scroll->setPaneContext(pane);
        list->reloadConfiguration();
        state.lazyState().setResultApplied([this] { list->update(); });
        handler->onModelChanged = [this] {
            state.lazyState().resetState(std::size_t(model->count()));
            list->invalidateIntrinsicContentSize();
            list->update();
        };
        model->load(localFileSystem()->get(Path::get(folder)));
    }
    std::int64_t rowNamed(const std::string& name) const {
        for (std::int64_t row = 0; row < model->count(); ++row)
            if (model->item(row).isFile() && model->item(row).info().name() == name)
                return row;
        return -1;
    }
    // The centre of a row, in global coordinates.
    QPoint globalCentre(std::int64_t row) const {
        const QRectF rect = list->toViewport(list->displayMode()->itemRect(row));
        return list->mapToGlobal(rect.center().toPoint());
    }
};

TEST(ListViewCheck, WheelToTheEndThenDragAFileOntoAFolderOfTheOtherList) {
    installFramework(listCheckContext);
    test::TempFolder first, second;
    for (int i = 0; i < 40; ++i)
        first.write("file" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "x");
    second.write("notes.txt", "n");
    std::filesystem::create_directories(second / "target");

    QWidget window;
    window.setWindowTitle("Lists");
    auto* layout = new QHBoxLayout(&window);
    Pane left(first.path()), right(second.path());
    layout->addWidget(left.scroll);
    layout->addWidget(right.scroll);
    window.setGeometry(60, 60, 640, 320);
    ASSERT_TRUE(pumpUntil([&] { return !left.model->isBusy() && !right.model->isBusy(); }));
    ASSERT_TRUE(showAndActivate(window));
    const std::int64_t last = left.rowNamed("file39.txt");
    const std::int64_t folderRow = right.rowNamed("target");
    ASSERT_GE(last, 0);
    ASSERT_GE(folderRow, 0);
    left.model->setCurrentIndex(last);
    left.list->update();

    // The wheel over the first list takes it to its end.
    QScrollBar* bar = left.scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_TRUE(moveTo(*left.list, QPoint(100, 100)));
    ASSERT_TRUE(xdotool({"click", "--repeat", "40", "--delay", "15", "5"}));
    EXPECT_TRUE(pumpUntil([&] { return bar->value() == bar->maximum(); })) << bar->value();
    saveScreenshot("list-scrolled.png");

    // One xdotool run holds the button through the whole drag, which runs in its own event loop.
    bool shotMidDrag = false;
    QColor frame;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shotMidDrag && right.list->dragDropTargetIndex() == folderRow) {
            shotMidDrag = true;
            const QRectF row = right.list->toViewport(right.list->displayMode()->itemRect(folderRow));
            frame = right.list->grab().toImage().pixelColor(QPoint(0, int(row.center().y())));
            saveScreenshot("list-drag.png");
        }
    });
    watch.start(20);
    const QPoint from = left.globalCentre(last), to = right.globalCentre(folderRow);
    QStringList steps = {"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
    constexpr int stepCount = 24;
    for (int i = 1; i <= stepCount; ++i) {
        const QPoint at = from + (to - from) * i / stepCount;
        steps << "sleep"
              << "0.03"
              << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    steps << "sleep"
          << "0.6"
          << "mousemove" << QString::number(to.x() + 1) << QString::number(to.y()) << "sleep"
          << "0.6"
          << "mouseup"
          << "1";
    ASSERT_TRUE(xdotool(steps));
    EXPECT_TRUE(pumpUntil([&] { return !right.delegate->drops.empty(); }));
    watch.stop();

    EXPECT_TRUE(shotMidDrag) << "the folder row was never the drop target";
    EXPECT_EQ(frame, QColor(0, 0, 255)) << "the folder row was not framed";
    EXPECT_EQ(right.list->dragDropTargetIndex(), -1);
    ASSERT_EQ(right.delegate->drops.size(), 1u);
    const auto& drop = right.delegate->drops[0];
    ASSERT_EQ(drop.files.size(), 1u);
    EXPECT_EQ(drop.files[0].path().rawValue(), first / "file39.txt");
    EXPECT_EQ(drop.target.path().rawValue(), second / "target");
    EXPECT_EQ(drop.mode, CopyMode::move);
    EXPECT_TRUE(left.delegate->drops.empty());
}

// A list whose rows all have one background.
std::shared_ptr<GlobalContext> plainRowsContext() {
    auto context = std::make_shared<CheckContext>();
    context->config = std::make_shared<test::TextConfiguration>(
        "", "files: {background: {normal: #ffffff, alternate: #ffffff}}");
    context->queue = AsyncTaskQueueImpl::make(1);
    return context;
}

// A row's text: each pixel's colour, and 0 where the row shows its background (its most common colour).
std::vector<QRgb> inkOf(const QImage& row) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            ++counts[row.pixel(x, y)];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    std::vector<QRgb> ink;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            ink.push_back(row.pixel(x, y) == background ? 0 : row.pixel(x, y) | 0xff000000);
    return ink;
}

// Three names that differ only in a line feed, a tab and a carriage return are drawn apart with the fonts
// the machine has: each pair of rows differs in many pixels of ink, not in a few of one missing-glyph box.
// A name holding the line feed's symbol itself is drawn apart from the one with the line feed too: the
// symbol that stands for a control character is dimmed.
TEST(ListViewCheck, NamesThatDifferOnlyInAControlCharacterLookDifferent) {
    installFramework(plainRowsContext);
    test::TempFolder folder;
    // The last holds the line feed's symbol itself: it must not look like the first.
    const std::vector<std::string> names = {"new\nline.txt", "new\tline.txt", "new\rline.txt",
                                            "new\u240Aline.txt"};
    for (const std::string& name : names) {
        folder.write(name, "same");
        // The same time in every row: only the names may differ.
        const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    }

    QWidget window;
    window.setWindowTitle("Control names");
    auto* layout = new QHBoxLayout(&window);
    Pane pane(folder.path());
    layout->addWidget(pane.scroll);
    window.setGeometry(60, 60, 640, 240);
    ASSERT_TRUE(pumpUntil([&] { return !pane.model->isBusy(); }));
    ASSERT_TRUE(showAndActivate(window));
    // The cursor on the go-up row: the name rows all show the same ground.
    pane.model->setCurrentIndex(0);
    pane.list->repaint();
    saveScreenshot("control-names.png");

    const QImage shown = pane.list->grab().toImage();
    std::vector<std::vector<QRgb>> inks;
    for (const std::string& name : names) {
        const std::int64_t row = pane.rowNamed(name);
        ASSERT_GE(row, 0);
        ASSERT_NE(row, pane.model->currentIndex()) << "the cursor's row has a ground of its own";
        const QRect rect = pane.list->toViewport(pane.list->displayMode()->itemRect(row)).toRect();
        inks.push_back(inkOf(shown.copy(rect)));
    }
    const char* shortNames[] = {"LF", "TAB", "CR", "the symbol of LF"};
    for (std::size_t a = 0; a < inks.size(); ++a)
        for (std::size_t b = a + 1; b < inks.size(); ++b) {
            ASSERT_EQ(inks[a].size(), inks[b].size());
            std::size_t different = 0;
            for (std::size_t i = 0; i < inks[a].size(); ++i)
                different += inks[a][i] != inks[b][i];
            // A glyph of its own for each, or one drawn dimmed, draws over a hundred pixels apart; one box
            // for all, none.
            EXPECT_GE(different, 60u) << shortNames[a] << " and " << shortNames[b] << " look alike";
        }
}

} // namespace
} // namespace tovra::gui
