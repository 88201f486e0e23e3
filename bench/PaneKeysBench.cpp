// A pane answering the Down key at 100,000 rows: 2,000 presses, each sent to the pane's file list as a key
// event and followed by one event-loop turn and an offscreen paint of the list, beside the same presses in a
// QTableView over a QStandardItemModel of the same names, painted the same way. The pane is the one the
// window builds (its controller, view controller, list model over a real folder, list delegate); Down is
// bound to the list's move-down command. It also counts the main-menu refreshes the pane asks its window
// for: at most one per turn.
#include "Nodra/Nodra.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Qt/QtMainQueuePoster.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewController.h"
#include "Tovra/Panes/TerminalManager.h"
#include "Tovra/Shell/ExtensionList.h"
#include "Tovra/State/SavedPaneState.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/Util/MutableDisposableContainer.h"
#include "bench/BaselineTable.h"
#include "bench/BenchRatio.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace tovra;

// Times Down presses on a live pane's list against the same presses on a QTableView holding names
// from the same function. main() fills a temporary folder, makePane() loads a pane over it, and
// makeTable() then copies the list's row height and size, so the pane has to exist first. The two
// benchmarks reach these objects through the variables below, and the pane's one adds to the
// counters that main() prints after the run. The widgets and the pane are destroyed before the
// application object.
constexpr int kRows = 100'000;
// Each pass starts at row 0, so at one row per press it ends at row 2,000, far from the last row,
// 99,999, where a press could no longer move anything.
constexpr int kPresses = 2'000;
constexpr QSize kPaneSize(640, 480);

// Padding to six digits keeps name order equal to row order: row 42 gives "file 000042.txt", ahead
// of row 100's "file 000100.txt". The folder and the baseline table both take their names from
// here.
QString nameOf(int row) {
    return QStringLiteral("file %1.txt").arg(row, 6, 10, QLatin1Char('0'));
}

// The configuration's defaults and the default theme.
class DefaultConfiguration final : public Configuration {
public:
    DefaultConfiguration() : m_theme(Theme::fromNodra(*nodra::parse("", nodra::Options::config))) {}
    std::int64_t counter() const override { return 0; }
    // The callback is never called, so a reader finds no stored value and keeps what it had.
    void readValues(ConfigurationKind, const ConfigurationPath&,
                    const std::function<bool(const nodra::NodraValue&)>&) const override {}
    void write(ConfigurationKind, const ConfigurationPath&, nodra::ValuePtr) override {}
    void remove(ConfigurationKind, const ConfigurationPath&) override {}
    const Theme& theme() const override { return m_theme; }

private:
    // theme() returns a reference to this member, so the reference is good only while the
    // configuration object lives.
    Theme m_theme;
};

// Down is bound to the list's move-down command, nothing else.
class DownRepository final : public ActionRepository {
public:
    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    std::shared_ptr<Action> action(const std::string&) const override { return nullptr; }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    // The one lookup here that yields a binding; those by hotkey and by action come back empty.
    std::vector<Hotkey> getHotkeys(BaseAction base) const override {
        if (base.value() != BaseAction::Case::moveDown)
            return {};
        KeyPress down;
        down.key = Qt::Key_Down;
        return {*Hotkey::fromKeyPress(down)};
    }
};

class BenchGlobalContext final : public GlobalContext {
public:
    // Public so that makePane() can hand the pane the very objects this context gives out.
    std::shared_ptr<Configuration> config = std::make_shared<DefaultConfiguration>();
    std::shared_ptr<ActionRepository> actions = std::make_shared<DownRepository>();

    using GlobalContext::getService;
    std::shared_ptr<Configuration> configuration() const override { return config; }
    std::shared_ptr<ActionRepository> actionRepository() const override { return actions; }
    std::shared_ptr<AsyncTaskQueue> taskQueue() const override { return nullptr; }
    std::shared_ptr<Metrics> metrics() const override { return nullptr; }
    std::shared_ptr<Service> getService(std::type_index) const override { return nullptr; }
};

class NoTerminals final : public TerminalManager {
public:
    void hideTerminal(bool) override {}
    void showTerminal(const std::shared_ptr<PaneTerminal>&) override {}
};

// Counts the main-menu refreshes its pane asks for.
class BenchWindow final : public WindowController {
public:
    // Only ever grows; the benchmark takes the difference over a pass instead of resetting it.
    int menuRefreshes = 0;

    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return m_disposable; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}
    using WindowContext::run;
    std::shared_ptr<TerminalManager> terminalManager() const override { return m_terminals; }
    void refreshMainMenu() override { ++menuRefreshes; }
    void setActivePane(const std::shared_ptr<PaneController>&) override {}
    void updatePaneTab(const PaneContext&, const std::string&, bool) override {}

private:
    std::shared_ptr<MutableDisposableContainer> m_disposable = std::make_shared<MutableDisposableContainer>();
    std::shared_ptr<TerminalManager> m_terminals = std::make_shared<NoTerminals>();
};

// A folder of kRows empty files.
struct Folder {
    // Deletes the folder when destroyed, so a Folder has to outlive the pane that lists it.
    QTemporaryDir dir;
    Folder() {
        for (int row = 0; row < kRows; ++row) {
            // Each descriptor is closed at once, because 100,000 open ones would pass the usual
            // process limit. A file that cannot be created is passed over here and shows up as a
            // missing row in makePane().
            const int fd =
                ::open(dir.filePath(nameOf(row)).toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    std::shared_ptr<FilePointer> pointer() const {
        return std::make_shared<ResolvedFilePointer>(
            localFileSystem()->get(Path::get(dir.path().toStdString())));
    }
};

void press(QWidget& widget) {
    // sendEvent() delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// One turn of the event loop: what the press posted (the main queue's items among them) runs.
void turn() {
    // Without a turn per press, posted work would pile up and be paid for by a later press.
    QCoreApplication::processEvents();
}

// Made in main() and gone before the application object.
std::shared_ptr<BenchGlobalContext> context;
std::shared_ptr<BenchWindow> window;
std::shared_ptr<PaneControllerImpl> pane;
// Borrowed from the pane's view controller, so it must not be used after pane.reset(). The model
// and table below are deleted by main() itself.
ListView* list = nullptr;
QStandardItemModel* model = nullptr;
QTableView* table = nullptr;
// Counts only turns that follow a press: 2,000 a pass, without the extra turns before and after
// the loop.
int paneTurns = 0;
int paneRefreshes = 0;

void BM_PaneDownPresses(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        pane->state().model().setCurrentIndex(0);
        turn();
        // Read after the turn above, so refreshes caused by moving the cursor back to row 0 are
        // not charged to the presses.
        const int refreshesBefore = window->menuRefreshes;
        state.ResumeTiming();
        for (int i = 0; i < kPresses; ++i) {
            press(*list);
            // The turn comes before the paint, so the paint shows the row the press led to, with
            // the posted work done.
            turn();
            // grab() renders the widget at once instead of waiting for a paint event; using the
            // key keeps the result from being optimised away.
            benchmark::DoNotOptimize(list->grab().cacheKey());
        }
        state.PauseTiming();
        // Picks up refreshes still waiting after the last paint, before the difference is taken.
        turn();
        paneTurns += kPresses;
        paneRefreshes += window->menuRefreshes - refreshesBefore;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPresses);
}
// A fixed count of three passes makes 6,000 presses, and the library does no trial runs to find a
// count.
BENCHMARK(BM_PaneDownPresses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QTableViewDownPresses(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        table->setCurrentIndex(model->index(0, 0));
        turn();
        state.ResumeTiming();
        for (int i = 0; i < kPresses; ++i) {
            press(*table);
            turn();
            // Only the viewport is painted, since that is the part makeTable() sizes to the pane's
            // list; headers and frame stay out.
            benchmark::DoNotOptimize(table->viewport()->grab().cacheKey());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPresses);
}
BENCHMARK(BM_QTableViewDownPresses)->Unit(benchmark::kMillisecond)->Iterations(3);

// Returns false when the list view is of another type or fewer than kRows rows arrived; main()
// then runs no benchmark.
bool makePane(const Folder& folder) {
    TovraState::PaneState record;
    record.id = "bench";
    record.displayMode = "table";
    record.orderingColumn = "name";
    PaneControllerImpl::Environment environment;
    environment.configuration = context->config;
    environment.actions = context->actions;
    environment.extensions = std::make_shared<ExtensionList>();
    pane = PaneControllerImpl::make(record, window, folder.pointer(), std::nullopt, environment);
    // A cast to a reference throws std::bad_cast on another model type, whereas the pointer cast
    // for the list below gives null.
    auto& listModel = dynamic_cast<MutableListModelImpl&>(pane->state().model());
    // Loading finishes through the main queue, so the queue is run here until the model is no
    // longer busy. A load that is still short after the wait is caught by the row count below.
    platform::MainQueue::shared().runUntil([&] { return !listModel.isBusy(); }, std::chrono::seconds(120));
    QWidget* container = pane->viewController()->containerView();
    container->resize(kPaneSize);
    // Shown and given a turn so that layout settles the list's size, which makeTable() reads.
    container->show();
    list = dynamic_cast<ListView*>(pane->viewController()->listView());
    turn();
    return list && listModel.count() >= kRows;
}

void makeTable() {
    model = new QStandardItemModel(kRows, 1);
    // With the list's own row height both views show about as many rows per paint; without a
    // display mode the choice is left to the helper.
    table = bench::makeBaselineTable(model, nameOf,
                                     list->displayMode() ? list->displayMode()->itemHeight() : std::nullopt);
    // A first size only. If the list is 640x450 and the viewport comes out at 620x455, the table
    // grows by 20 and shrinks by 5 to 660x475, which leaves a viewport of 640x450.
    table->resize(kPaneSize);
    table->show();
    // Both paint the same area: the table's viewport takes the pane's list size.
    table->resize(table->size() + (list->size() - table->viewport()->size()));
    QCoreApplication::processEvents();
    table->setFocus();
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::MainQueue::recordMainThread();
    QApplication app(argc, argv);
    platform::installQtMainQueuePoster();
    context = std::make_shared<BenchGlobalContext>();
    TovraApiManager::initialize(
        std::make_shared<LocalFileSystemImpl>(Path::get(std::filesystem::temp_directory_path().string()),
                                              LocalFileSystemImpl::Options{}),
        context);
    window = std::make_shared<BenchWindow>();
    // Stays 1 when the pane does not load, so the process then exits with a failure.
    int result = 1;
    {
        // The enclosing block ends after pane.reset(), so the files are deleted only once the pane
        // is gone.
        const Folder folder;
        if (!makePane(folder)) {
            std::printf("the pane did not load its %d rows\n", kRows);
        } else {
            list->setFocus();
            makeTable();
            std::printf("painted area: pane list %dx%d, table viewport %dx%d\n", list->width(),
                        list->height(), table->viewport()->width(), table->viewport()->height());
            result = bench::runWithRatios(argc, argv, {{"BM_PaneDownPresses", "BM_QTableViewDownPresses"}});
            std::printf("main-menu refreshes: %d in %d turns with a press each (aim: at most one per turn)\n",
                        paneRefreshes, paneTurns);
            // The last pass starts at index 0, so 2,000 means that every press moved the cursor by
            // one row.
            std::printf("cursor after the last press: %lld\n",
                        static_cast<long long>(pane->state().model().currentIndex()));
        }
        // The table goes before the model it points to, as a view does not own its model. Both are
        // null if loading failed, and deleting null does nothing.
        delete table;
        delete model;
        pane.reset();
        // Lets work posted while the pane was torn down run before the folder and the application
        // go.
        turn();
    }
    std::fflush(stdout);
    return result;
}
