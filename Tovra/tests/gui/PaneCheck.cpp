// A whole pane over a temporary folder of 5,000 files, built as the window builds it: xdotool types a
// quick-select query, clears it, pages down, extends the selection with Shift+Down, then clicks the
// parent folder's piece of the breadcrumbs.
#include "CheckFramework.h"
#include "GuiCheck.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/Panes/BreadcrumbsView.h"
#include "Tovra/Panes/MutableListModelImpl.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewControllerImpl.h"
#include "Tovra/Shell/MetricsService.h"
#include "Tovra/Tasks/AsyncTaskQueueImpl.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/TovraApiManager.h"
#include "TovraApi/UI/BaseAction.h"
#include "TovraApi/UI/Hotkey.h"

#include <QFile>
#include <QPoint>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra::gui {
namespace {

// Runs in a process of its own (see the test list), so that the lists draw with the default theme.
std::shared_ptr<GlobalContext> paneCheckContext() {
    // The test sets the display mode and the columns itself, so this context only supplies an
    // empty configuration with the default theme, a task queue and the metrics that the pane's
    // environment takes from it below.
    auto context = std::make_shared<CheckContext>();
    context->config = std::make_shared<test::TextConfiguration>("", readDefaultTheme());
    context->queue = AsyncTaskQueueImpl::make(1);
    context->sizesAndDates = std::make_shared<MetricsService>();
    return context;
}

// The keys of the check, each bound to its base action.
class BaseKeyBindings final : public ActionRepository {
public:
    // Kept in the order of the table below and searched from the front; an action may stand here
    // more than once and then has several hotkeys.
    std::vector<std::pair<BaseAction, Hotkey>> bindings;

    BaseKeyBindings() {
        const std::vector<std::pair<BaseAction::Case, const char*>> keys = {
            {BaseAction::Case::moveDown, "Down"},
            {BaseAction::Case::moveUp, "Up"},
            {BaseAction::Case::selectAndMoveDown, "shift+Down"},
            {BaseAction::Case::selectAndMoveUp, "shift+Up"},
            {BaseAction::Case::pageDown, "PageDown"},
            {BaseAction::Case::pageUp, "PageUp"},
            {BaseAction::Case::home, "Home"},
            {BaseAction::Case::end, "End"}};
        // Every spelling in the table has to be one Hotkey::parse() accepts, because its result is
        // dereferenced at once.
        for (const auto& [action, key] : keys)
            bindings.emplace_back(action, *Hotkey::parse(key));
    }
    // The four lookups for registered actions come back empty, so this repository offers base
    // actions alone. Escape and the letters of the query are not in the table; what they do in the
    // test comes from the pane itself.
    std::vector<std::shared_ptr<Action>> actions() const override { return {}; }
    std::shared_ptr<Action> action(const std::string&) const override { return nullptr; }
    std::shared_ptr<Action> action(const Hotkey&) const override { return nullptr; }
    std::vector<Hotkey> getHotkeys(const Action&) const override { return {}; }
    // Collects every hotkey whose pair names the base action: pageDown gives the one hotkey parsed
    // from "PageDown", and an action missing from the table gives an empty list.
    std::vector<Hotkey> getHotkeys(BaseAction base) const override {
        std::vector<Hotkey> keys;
        for (const auto& [bound, key] : bindings) {
            if (bound == base)
                keys.push_back(key);
        }
        return keys;
    }
};

// "-" stands for no current row, so that a failed expectation prints something readable instead of
// dereferencing an empty result.
std::string currentName(const MutableListModel& model) {
    const auto info = model.currentFileInfo();
    return info ? info->path().name() : std::string("-");
}

// The middle of a breadcrumbs piece, in the breadcrumbs view's coordinates.
std::optional<QPoint> pieceCentre(const BreadcrumbsView& view, int index) {
    // Asks chunkAt() about every pixel column and keeps the first and last one that hit the piece.
    // A piece hit from x = 40 to x = 59 gives (40 + 59) / 2 = 49, at half the view's height.
    std::optional<int> first, last;
    for (int x = 0; x < view.width(); ++x) {
        const auto hit = view.chunkAt(x);
        if (hit && hit->index == index) {
            // value_or keeps the first hit once it is set, while last moves on with each further
            // hit.
            first = first.value_or(x);
            last = x;
        }
    }
    // No column belongs to the piece, for instance when the index is out of range or the view has
    // no width yet.
    if (!first)
        return std::nullopt;
    return QPoint((*first + *last) / 2, view.height() / 2);
}

TEST(PaneCheck, TypePageSelectThenClimbThroughTheBreadcrumbs) {
    // Has to come before globalContext() is asked for the configuration and the metrics of the
    // environment.
    installFramework(paneCheckContext);
    test::TempFolder parent;
    const std::string folderName = "five-thousand";
    // The names run from file0 to file4999 without padding, which matters for the query typed
    // later.
    for (int i = 0; i < 5000; ++i)
        parent.write(folderName + "/file" + std::to_string(i), "x");
    const std::string folder = parent / folderName;

    auto window = std::make_shared<test::panes::FakeWindow>();
    PaneControllerImpl::Environment environment;
    environment.configuration = globalContext()->configuration();
    environment.metrics = globalContext()->metrics();
    environment.actions = std::make_shared<BaseKeyBindings>();
    TovraState::PaneState record;
    record.id = "pane-check";
    record.columns = ">size:80,modified:135";
    const auto pane = PaneControllerImpl::make(
        record, window, std::make_shared<ResolvedFilePointer>(localFileSystem()->get(Path::get(folder))),
        std::nullopt, environment);
    // The casts are to references, so another implementation behind these interfaces throws
    // std::bad_cast here instead of handing the test a null pointer.
    auto& view = dynamic_cast<PaneViewControllerImpl&>(*pane->viewController());
    auto& model = dynamic_cast<MutableListModelImpl&>(pane->state().model());
    const PaneViewWidgets& widgets = view.widgets();

    QWidget top;
    top.setWindowTitle("Pane");
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view.containerView());
    top.setGeometry(60, 60, 720, 480);
    // More than 5,000 means that at least one row besides the files is there. The model must also
    // be idle, so that no later part of the load moves the rows while the test holds indices.
    ASSERT_TRUE(pumpUntil([&] { return !model.isBusy() && model.count() > 5000; }));
    ASSERT_TRUE(showAndActivate(top));
    // xdotool sends its keys to whatever has the focus, so the test waits for the list to have it
    // before the first letter is typed.
    widgets.listView->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return widgets.listView->isFocused(); }));
    // The whole list is compared: a missing, additional or reordered request to the window fails
    // here.
    EXPECT_EQ(window->requests,
              (std::vector<std::string>{"tab pane-check five-thousand", "active pane-check"}));

    // Quick select: the query shows in the status row and the cursor goes to the first match.
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "file12"}));
    EXPECT_TRUE(pumpUntil([&] { return widgets.statusBarQuickSelectTextView->text() == "file12"; }));
    // The query is also the beginning of file120 to file129 and file1200 to file1299, 111 names
    // with file12 itself; the cursor has to be on the exact name.
    EXPECT_EQ(currentName(model), "file12");
    const std::int64_t typed = model.currentIndex();

    ASSERT_TRUE(pressKeys({"Escape"}));
    EXPECT_TRUE(pumpUntil([&] { return widgets.statusBarQuickSelectTextView->isHidden(); }));
    EXPECT_EQ(model.currentIndex(), typed) << "Escape clears the query, not the cursor";

    // "Next" is the X keysym of the Page Down key, the name xdotool knows it by; the binding table
    // above spells the same key "PageDown".
    ASSERT_TRUE(pressKeys({"Next", "Next"}));
    // How many rows make a page depends on the row height, so only a lower bound is checked. The
    // bound does not prove that both presses were handled, which is why answered() comes before
    // the index is read.
    EXPECT_TRUE(pumpUntil([&] { return model.currentIndex() > typed + 20; }));
    answered();
    const std::int64_t paged = model.currentIndex();
    EXPECT_EQ(model.selectedCount(), 0);
    // itemRect() answers in the coordinates of the list's content; toViewport() takes the scroll
    // position into account, so the row can be compared with the visible rectangle. The whole row
    // has to lie inside it.
    const QRectF pagedRow = widgets.listView->toViewport(*view.itemRect(paged));
    EXPECT_TRUE(QRectF(widgets.listView->rect()).contains(pagedRow)) << "the cursor row is in view";

    ASSERT_TRUE(pressKeys({"shift+Down", "shift+Down", "shift+Down"}));
    EXPECT_TRUE(pumpUntil([&] { return model.currentIndex() == paged + 3; }));
    // Each Shift+Down selects the row it leaves and then moves. From row 60 three presses select
    // 60, 61 and 62 and leave the cursor on 63, which is not selected.
    EXPECT_EQ(model.selectedIndices(), (std::vector<std::int64_t>{paged, paged + 1, paged + 2}));
    saveScreenshot("pane-table.png");

    // Another display mode places the items elsewhere, so the current one is brought back into
    // view before the screenshot; the header belongs to the table and has to be hidden.
    view.setDisplayModeFactory(DisplayModeFactoryService().factory("3column"));
    view.ensureCurrentItemVisible();
    EXPECT_TRUE(widgets.tableHeaderView->isHidden());
    saveScreenshot("pane-3column.png");
    // The parent's piece of the breadcrumbs loads the parent with the folder we came from under the cursor,
    // and gives the list the focus.
    BreadcrumbsView& breadcrumbs = *widgets.breadcrumbsView;
    const int pieces = int(breadcrumbs.chunks().size());
    // Keeps pieces - 2, the index of the parent's piece, from going negative; the last piece is
    // the folder itself.
    ASSERT_GE(pieces, 2);
    EXPECT_EQ(breadcrumbs.chunks().back()->name, folderName);
    const auto parentPiece = pieceCentre(breadcrumbs, pieces - 2);
    ASSERT_TRUE(parentPiece);
    ASSERT_TRUE(clickAt(breadcrumbs, *parentPiece));
    // The folder can be null during the change, hence the test of shown. Waiting for the model to
    // be idle as well keeps the checks of cursor and selection from running on a half-loaded list.
    EXPECT_TRUE(pumpUntil([&] {
        const auto shown = model.folder();
        return shown && shown->path().rawValue() == parent.path() && !model.isBusy();
    }));
    EXPECT_EQ(currentName(model), folderName);
    // The three rows selected in the subfolder must not carry over to the parent.
    EXPECT_EQ(model.selectedCount(), 0);
    EXPECT_EQ(breadcrumbs.chunks().back()->name, std::filesystem::path(parent.path()).filename().string());
    EXPECT_TRUE(widgets.listView->isFocused());
}

} // namespace
} // namespace tovra::gui
