/*
 * Exercises the pane actions for selection, ordering, display mode, columns, Go to Path, tree
 * views, refresh and preview, mostly on lists held in memory and, for tree views, on a real
 * temporary folder. A test builds a fixture, wraps its pane and an argument map in an
 * ActionContext, applies an action, and reads the effect from what the list model, view controller
 * or pane view recorded. Prompts and sheets are driven through their own widgets, after which the
 * event loop is run so that closing can finish. Background work either goes to a recording queue
 * that the test drains by hand, or is awaited on the main queue with a time limit. The order of
 * members in the fixtures matters, because later members are built from earlier ones and widgets
 * need the application object first.
 */
#include "Ostrel/values/LuaValues.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Navigation/FolderShortcutActions.h"
#include "Tovra/Actions/Navigation/GoToPathAction.h"
#include "Tovra/Actions/Selection/SelectGroupActions.h"
#include "Tovra/Actions/Selection/SelectionActions.h"
#include "Tovra/Actions/View/BuiltInViewActions.h"
#include "Tovra/Actions/View/ChangeDisplayModeDialog.h"
#include "Tovra/Actions/View/ChangeOrderingDialog.h"
#include "Tovra/Actions/View/ListDisplayActions.h"
#include "Tovra/Actions/View/ListViewActions.h"
#include "Tovra/Actions/View/PreviewAction.h"
#include "Tovra/Actions/View/RefreshPaneAction.h"
#include "Tovra/Actions/View/TreeViewActions.h"
#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/ListView/DisplayModeFactoryService.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/ListView/PaneState.h"
#include "Tovra/ListView/PreviewPanel.h"
#include "Tovra/ListView/TableColumn.h"
#include "Tovra/ListView/TableColumnText.h"
#include "Tovra/Panes/PaneControllerImpl.h"
#include "Tovra/Panes/PaneViewImpl.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/ListModelTestSupport.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/PaneFakes.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/DateModifiedFileComparator.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/NameFileComparator.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/FileModel/SizeFileComparator.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"
#include "TovraApi/tests/support/TwoLayerConfiguration.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <algorithm>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace tovra {
namespace {

using test::TestFileSystem;

// A list in memory that counts how often its whole selection is replaced.
class CountingListModel final : public MutableListModel {
public:
    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return cursor; }
    std::int64_t selectedCount() const override { return std::int64_t(selected.size()); }
    std::vector<std::int64_t> selectedIndices() const override { return {selected.begin(), selected.end()}; }
    bool isSelected(std::int64_t index) const override { return selected.contains(index); }
    // Only this method raises selectionSets: select, deselect and invertSelection change the set
    // without counting. A test can therefore tell "left alone" from "replaced by the same rows".
    // Duplicate indices collapse in the set, and selectedIndices later returns them in ascending
    // order.
    void setSelectedIndices(const std::vector<std::int64_t>& indices) override {
        ++selectionSets;
        selected = {indices.begin(), indices.end()};
    }
    // The range is half open: lower is included and upper is not, so {1, 3} adds rows 1 and 2, and
    // an empty range adds nothing.
    void select(ostrel::IntRange range) override {
        for (auto i = range.lower; i < range.upper; ++i)
            selected.insert(i);
    }
    void deselect(ostrel::IntRange range) override {
        for (auto i = range.lower; i < range.upper; ++i)
            selected.erase(i);
    }
    // erase returns how many elements it removed, so 0 means the row was not selected and must be
    // inserted. Each index is visited once, which makes one call flip every row of the range
    // exactly once.
    void invertSelection(ostrel::IntRange range) override {
        for (auto i = range.lower; i < range.upper; ++i)
            if (!selected.erase(i))
                selected.insert(i);
    }
    ListOrdering ordering() const override { return currentOrdering; }
    void setOrdering(const ListOrdering& ordering) override { currentOrdering = ordering; }
    bool showHiddenFiles() const override { return hidden; }
    void setShowHiddenFiles(bool show) override { hidden = show; }
    // Records the request and changes nothing else: folder and rows stay what the test set. The
    // three vectors grow together, so entry i of loaded, loadedPointers and loadedNames describes
    // the same call. Keeping the pointer lets a test resolve it later and inspect its file system.
    void load(const std::shared_ptr<FilePointer>& ptr, const std::optional<std::string>& name) override {
        loaded.push_back(ptr->path().rawValue());
        loadedPointers.push_back(ptr);
        loadedNames.push_back(name);
    }
    // Counts forced refreshes only. An action that asked for an unforced one would leave the
    // number as it was, and a test expecting 1 would fail.
    void refresh(bool force, const std::optional<std::string>&) override { refreshes += force ? 1 : 0; }

    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    // -1 stands for "no row under the cursor", the state in which a fresh list starts.
    std::int64_t cursor = -1;
    std::set<std::int64_t> selected;
    int selectionSets = 0;
    // The start state is name, ascending, folders on top, which orderingText() spells "name up
    // top". The ordering cases are written relative to it.
    ListOrdering currentOrdering{NameFileComparator::instance(), true, true};
    bool hidden = false;
    std::vector<std::string> loaded;
    std::vector<std::optional<std::string>> loadedNames;
    int refreshes = 0;
    std::vector<std::shared_ptr<FilePointer>> loadedPointers;
};

// Joins a counting list and a fake view into a pane that an action can work on. Every instance
// returns the same id, so code that must tell two of these panes apart has to compare addresses,
// as ListTabs::getIndex does.
class CountingPane final : public PaneContext {
public:
    std::string id() const override { return "pane"; }
    // Gives null once the window has been destroyed, which is how the closed-window case becomes
    // visible to an action that finishes late.
    std::shared_ptr<WindowContext> windowContext() const override { return window.lock(); }
    std::shared_ptr<MutableListModel> model() const override { return list; }
    std::shared_ptr<PaneView> view() const override { return paneView; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

    // Weak on purpose: in the tree tests the window owns the tab list and the tab list owns the
    // panes, so a strong reference back would form a cycle that is never freed.
    std::weak_ptr<WindowContext> window;
    std::shared_ptr<CountingListModel> list = std::make_shared<CountingListModel>();
    std::shared_ptr<test::FakePaneView> paneView = std::make_shared<test::FakePaneView>();
};

// /apps holding a1.txt, a2.txt, b1.txt, with the go-up row (named "apps", so that it would match "a").
struct SelectionFixture {
    SelectionFixture() {
        fs->addFolder("/apps/d");
        // The mode is filled in by hand because these paths are never added to the test file
        // system; only the folder /apps/d is. S_IFREG makes the row count as a regular file, with
        // 0644 as its permissions.
        const auto row = [this](const std::string& path, bool up = false) {
            FileInfo info(fs->file(path));
            info.mode = S_IFREG | 0644;
            return up ? ListModelItem::up(info) : ListModelItem::file(info);
        };
        // The positions matter, since the tests name rows by index: 0 is the go-up row, 1 is
        // a1.txt, 2 is a2.txt and 3 is b1.txt.
        pane->list->rows = {row("/apps", true), row("/apps/d/a1.txt"), row("/apps/d/a2.txt"),
                            row("/apps/d/b1.txt")};
        pane->list->folder = FileInfo(fs->file("/apps/d"));
    }
    // Sheets that ended are deleted later: let them go.
    ~SelectionFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(nullptr, pane, nullptr, std::move(args));
    }

    // Declared first so that it is constructed before, and destroyed after, everything that may
    // create widgets. Qt does not allow a QWidget without an application object.
    test::WidgetApplication app;
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    std::shared_ptr<CountingPane> pane = std::make_shared<CountingPane>();
    // The match mode is supplied by a callable. With prefix, the text "a" picks a1.txt and a2.txt
    // but not b1.txt, since a name has to begin with the text.
    SelectGroupAction select{{[] { return QuickSelectMode::prefix; }}};
    DeselectGroupAction deselect{{[] { return QuickSelectMode::prefix; }}};
};

TEST(SelectionActionsTest, ApplicableOnlyToAListWithRowsOrASelection) {
    SelectionFixture f;
    // These four depend on the list having rows, whatever is selected. Select None is kept apart
    // because it depends on there being a selection.
    const std::vector<const Action*> needRows{SelectAllAction::shared().get(),
                                              InvertSelectionAction::shared().get(), &f.select, &f.deselect};
    for (const auto* action : needRows)
        EXPECT_TRUE(action->isApplicable(f.context())) << action->id();
    EXPECT_FALSE(SelectNoneAction::shared()->isApplicable(f.context()));

    // Select All takes all four rows, the go-up row included, unlike the group actions. Inverting
    // a full selection must then leave nothing, which takes the selection back to where it began.
    SelectAllAction::shared()->apply(f.context());
    EXPECT_EQ(f.pane->list->selected.size(), 4u);
    EXPECT_TRUE(SelectNoneAction::shared()->isApplicable(f.context()));
    InvertSelectionAction::shared()->apply(f.context());
    EXPECT_TRUE(f.pane->list->selected.empty());

    // The selection is already empty here, so clearing the rows leaves no reason for any of the
    // actions to apply.
    f.pane->list->rows.clear();
    for (const auto* action : needRows)
        EXPECT_FALSE(action->isApplicable(f.context())) << action->id();
    // A context without window and pane must be answered with false and not be dereferenced.
    EXPECT_FALSE(SelectNoneAction::shared()->isApplicable(ActionContext(nullptr, nullptr, nullptr)));
}

// Checks both the resulting rows and how many times the selection was replaced. The count matters
// where nothing should change: {1, 2} staying {1, 2} could otherwise hide a needless replacement.
TEST(SelectionActionsTest, GroupArguments) {
    struct Case {
        const char* what;
        bool selecting;
        std::set<std::int64_t> before;
        ActionArgs::Map args;
        std::set<std::int64_t> after;
        int selectionSets;
    };
    // Expected sets use the row numbers of SelectionFixture. In the regular expression case the
    // slash is only a marker and the expression is the rest, 1\.txt$. It is found at the end of
    // a1.txt and b1.txt but not of a2.txt, which gives {1, 3}, so the expression need not match
    // from the start of the name as a prefix must.
    const std::vector<Case> cases{
        {"query selects matching files, never the go-up row",
         true,
         {},
         {{"query", std::string("a")}},
         {1, 2},
         1},
        {"pattern when there is no query", true, {}, {{"pattern", std::string("b")}}, {3}, 1},
        {"query beats pattern",
         true,
         {},
         {{"query", std::string("b")}, {"pattern", std::string("a")}},
         {3},
         1},
        {"a leading slash picks regular expressions",
         true,
         {},
         {{"query", std::string("/1\\.txt$")}},
         {1, 3},
         1},
        {"all matches already selected: untouched", true, {1, 2}, {{"query", std::string("a")}}, {1, 2}, 0},
        {"empty text does nothing", true, {}, {{"query", std::string("")}}, {}, 0},
        {"a lone slash does nothing", true, {}, {{"query", std::string("/")}}, {}, 0},
        {"a bad expression does nothing", true, {}, {{"query", std::string("/(")}}, {}, 0},
        {"deselect keeps the others", false, {1, 2, 3}, {{"query", std::string("a")}}, {3}, 1},
        {"deselecting every selected row empties the selection",
         false,
         {1, 2},
         {{"query", std::string("a")}},
         {},
         1},
        {"deselect without a match: untouched", false, {3}, {{"query", std::string("a")}}, {3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case starts selectionSets at 0 and leaves no selection behind
        // from the case before.
        SelectionFixture f;
        // Assigned straight to the field, not through setSelectedIndices, so that preparing the
        // case does not count as a replacement.
        f.pane->list->selected = c.before;
        // The cast gives both branches the common base type, so the conditional yields a reference
        // to the fixture's own action and copies nothing.
        const Action& action = c.selecting ? static_cast<const Action&>(f.select) : f.deselect;
        action.apply(f.context(c.args));
        EXPECT_EQ(f.pane->list->selected, c.after);
        EXPECT_EQ(f.pane->list->selectionSets, c.selectionSets);
    }
}

// A query typed with the Russian layout is read as its Latin keys only when no file of the list matches it as
// typed: a Cyrillic name that matches keeps the Latin names out of the group.
TEST(SelectionActionsTest, TheLayoutTranslationIsDecidedOverTheWholeList) {
    // The order is used for lookups: row 0 of the list is the go-up row, so names[i] sits in row i
    // + 1. On the Russian layout д shares a key with l, ю with the full stop and ф with a, which
    // is why list.txt and a.txt are among the names.
    const std::vector<std::string> names = {"a.txt",   "list.txt", "Документ.txt",
                                            "дом.txt", "ёлка.txt", "юла.txt"};
    const std::set<std::string> all(names.begin(), names.end());
    struct Case {
        const char* query;
        bool selecting;
        std::set<std::string> before;
        std::set<std::string> after;
    };
    // Take "д": read by its key it would be l and would pick list.txt, but Документ.txt and
    // дом.txt match it as typed, so list.txt must stay out. "Д" gives the same two, as case is
    // ignored, and a.txt remains because selecting adds to what was there. For "ф" nothing matches
    // as typed, so the key's letter a decides and a.txt is taken.
    const std::vector<Case> cases{
        {"д", true, {}, {"Документ.txt", "дом.txt"}},
        {"ю", true, {}, {"юла.txt"}},
        {"Д", true, {"a.txt"}, {"a.txt", "Документ.txt", "дом.txt"}},
        // No name begins with ф: its key's letter a.
        {"ф", true, {}, {"a.txt"}},
        {"ю", false, all, {"a.txt", "list.txt", "Документ.txt", "дом.txt", "ёлка.txt"}},
        {"д", false, all, {"a.txt", "list.txt", "ёлка.txt", "юла.txt"}},
        {"ф", false, all, {"list.txt", "Документ.txt", "дом.txt", "ёлка.txt", "юла.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selecting ? "select " : "deselect ") + c.query);
        SelectionFixture f;
        // Keeps the go-up row and drops the three default files. The names appended next therefore
        // start at row 1.
        f.pane->list->rows.erase(f.pane->list->rows.begin() + 1, f.pane->list->rows.end());
        for (const auto& name : names) {
            FileInfo info(f.fs->file("/apps/d/" + name));
            info.mode = S_IFREG | 0644;
            f.pane->list->rows.push_back(ListModelItem::file(info));
        }
        // Starts at 1 because the go-up row has no entry in names; row r corresponds to names[r -
        // 1].
        for (std::size_t row = 1; row < f.pane->list->rows.size(); ++row) {
            if (c.before.contains(names[row - 1]))
                f.pane->list->selected.insert(std::int64_t(row));
        }
        // Built here instead of using the fixture's pair, because those match by prefix and this
        // test runs in word mode.
        const SelectGroupAction select{{[] { return QuickSelectMode::word; }}};
        const DeselectGroupAction deselect{{[] { return QuickSelectMode::word; }}};
        const Action& action = c.selecting ? static_cast<const Action&>(select) : deselect;
        action.apply(f.context({{"query", std::string(c.query)}}));
        // Turns row numbers back into names so that a failure reads as file names. The subtraction
        // relies on row 0, the go-up row, never becoming part of a group.
        std::set<std::string> after;
        for (const auto row : f.pane->list->selected)
            after.insert(names[std::size_t(row) - 1]);
        EXPECT_EQ(after, c.after);
    }
}

// prompt() returns the open box without waiting for an answer, so the test can type and press OK
// itself. OK asks for a matcher first: without one the sheet stays, with one the selection is set
// and the sheet ends.
TEST(SelectionActionsTest, PromptStaysOpenUntilTheTextMakesAMatcher) {
    SelectionFixture f;
    EXPECT_EQ(f.select.id(), "core.select.group");
    EXPECT_EQ(f.select.parameters().at("pattern").description(), "Regular expression to select");

    // A number is no query: the prompt opens.
    const auto box = f.select.prompt(f.context({{"query", std::int64_t(5)}}));
    ASSERT_TRUE(box && box->window());
    EXPECT_EQ(box->topTitle(), "Select Group");
    EXPECT_EQ(box->okButton()->text(), "Select");
    EXPECT_EQ(box->message(), "Pattern");
    // Three texts that make no matcher: an empty one, a slash with no expression after it, and an
    // expression whose group is never closed. The same box survives all three, so a user can
    // correct the text in place.
    for (const char* text : {"", "/", "/("}) {
        box->textView()->setText(text);
        box->onOkPressedAction();
        EXPECT_TRUE(box->window() && box->window()->isVisible()) << text;
    }
    // None of the refused attempts may have touched the list, not even by setting an empty
    // selection.
    EXPECT_EQ(f.pane->list->selectionSets, 0);
    box->textView()->setText("a");
    box->onOkPressedAction();
    // Lets the event loop finish the closing before the window is checked. The box object itself
    // is still held here and simply has no window any more.
    QApplication::processEvents();
    EXPECT_FALSE(box->window());
    EXPECT_EQ(f.pane->list->selected, (std::set<std::int64_t>{1, 2}));

    const auto deselectBox = f.deselect.prompt(f.context());
    EXPECT_EQ(deselectBox->topTitle(), "Deselect Group");
    EXPECT_EQ(deselectBox->okButton()->text(), "Deselect");
    // The pane went away while the prompt was open: OK ends the prompt and changes nothing.
    f.pane = nullptr;
    deselectBox->textView()->setText("a");
    deselectBox->onOkPressedAction();
    QApplication::processEvents();
    EXPECT_FALSE(deselectBox->window());
}

// The ordering, display and column actions on a pane with a recording list.
struct OrderingFixture : SelectionFixture {
    // Two callables that hand out the column manager and the display mode factories. It must stand
    // before ordering, which is initialised from it, as members are constructed in the order of
    // their declaration.
    ListViewActionEnvironment environment{[] { return std::make_shared<const TableColumnManager>(); },
                                          [] { return std::make_shared<const DisplayModeFactoryService>(); }};
    OrderingAction ordering{environment};

    // Puts the three parts of an ordering into one string, so that a case can state them at a
    // glance: comparator id, direction, and where folders go. Size descending with folders among
    // the files reads "size down mixed".
    std::string orderingText() const {
        const auto& o = pane->list->currentOrdering;
        return std::string(o.comparator->id()) + (o.isAscending ? " up" : " down") +
               (o.showFoldersOnTop ? " top" : " mixed");
    }
    // Sheets left open.
    static std::vector<SheetWindow*> openSheets(const QString& title) {
        // Goes through the application's top-level widgets and keeps visible sheets whose title
        // label has the given text. The visibility check leaves out a sheet that has ended but
        // still awaits its deferred deletion.
        std::vector<SheetWindow*> sheets;
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<SheetWindow*>(widget); sheet && sheet->isVisible())
                if (sheet->titleLabel()->text() == title)
                    sheets.push_back(sheet);
        return sheets;
    }
};

// The runs of a case are applied one after another to the same list, so a later run sees the
// earlier result. From "name up top", size gives "size up top", and size once more finds its own
// column and flips to "size down top". Name is the current column from the outset, so a single run
// already flips it.
TEST(ListDisplayActionsTest, OrderingFromArguments) {
    struct Case {
        const char* what;
        std::vector<ActionArgs::Map> runs;
        std::string ordering;
    };
    const auto args = [](const char* column) { return ActionArgs::Map{{"ordering", std::string(column)}}; };
    const std::vector<Case> cases{
        {"another column starts ascending", {args("size")}, "size up top"},
        {"the same column again flips", {args("size"), args("size")}, "size down top"},
        {"isAscending false", {{{"ordering", std::string("size")}, {"isAscending", false}}}, "size down top"},
        {"a non-Boolean direction takes its default",
         {{{"ordering", std::string("size")}, {"isAscending", std::string("no")}}},
         "size up top"},
        {"folders mixed",
         {{{"ordering", std::string("size")}, {"showFoldersOnTop", false}}},
         "size up mixed"},
        {"modified orders by date", {args("modified")}, "modified up top"},
        {"the current name column flips", {args("name")}, "name down top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OrderingFixture f;
        // True means that the arguments settled the ordering, so that no sheet has to be shown.
        for (const auto& run : c.runs)
            EXPECT_TRUE(f.ordering.applyOrderingArguments(f.context(run)));
        EXPECT_EQ(f.orderingText(), c.ordering);
    }
}

TEST(ListDisplayActionsTest, OrderingWithoutASortableColumnOpensTheSheet) {
    OrderingFixture f;
    // Each of these fails for its own reason: no argument, a column that gives no ordering, an
    // unknown name, a known name in the wrong case, and a value that is not a string. The ids are
    // compared case-sensitively, so "Size" is not "size".
    const std::vector<ActionArgs::Map> unusable{{},
                                                {{"ordering", std::string("permissions")}},
                                                {{"ordering", std::string("nope")}},
                                                {{"ordering", std::string("Size")}},
                                                {{"ordering", std::int64_t(3)}}};
    for (const auto& args : unusable)
        EXPECT_FALSE(f.ordering.applyOrderingArguments(f.context(args)));
    // Refused arguments must leave the list's ordering untouched, not fall back to some default.
    EXPECT_EQ(f.orderingText(), "name up top");

    // The same unusable argument passed to apply() leads to the sheet, which is the path a user
    // sees.
    f.ordering.apply(f.context({{"ordering", std::string("Size")}}));
    const auto sheets = OrderingFixture::openSheets("Change Ordering");
    ASSERT_EQ(sheets.size(), 1u);
    // OK with the size radio: the list takes the sheet's ordering.
    auto* size = sheets[0]->findChildren<QRadioButton*>().at(2);
    // The radio was taken by its position, third among the sheet's radio buttons. If their order
    // changes, this click chooses another column and the ordering check below fails.
    size->click();
    // The test holds only the sheet and not the dialog behind it, so the OK button has to be found
    // by its text.
    for (auto* button : sheets[0]->findChildren<QPushButton*>())
        if (button->text() == "OK")
            button->click();
    QApplication::processEvents();
    EXPECT_EQ(f.orderingText(), "size up top");
    EXPECT_TRUE(OrderingFixture::openSheets("Change Ordering").empty());
}

TEST(ListDisplayActionsTest, InverseOrderingTwiceRestoresTheDirection) {
    OrderingFixture f;
    // Starts from values that all differ from the default "name up top". A reset to defaults would
    // therefore show, while the expected change flips the direction and keeps the comparator and
    // the mixed folders.
    f.pane->list->currentOrdering = ListOrdering(SizeFileComparator::instance(), false, false);
    InverseOrderingAction::shared()->apply(f.context());
    EXPECT_EQ(f.orderingText(), "size up mixed");
    InverseOrderingAction::shared()->apply(f.context());
    EXPECT_EQ(f.orderingText(), "size down mixed");
}

TEST(ListDisplayActionsTest, HiddenFilesFollowTheValueAndAreReported) {
    struct Case {
        bool before;
        ActionArgs::Map args;
        bool after;
    };
    // With no value the state flips; a Boolean value is taken as the new state even when it equals
    // the old one. The string "yes" is not a Boolean and counts as no value, so true flips to
    // false instead of staying true.
    const std::vector<Case> cases{{false, {}, true},
                                  {true, {}, false},
                                  {false, {{"value", true}}, true},
                                  {true, {{"value", true}}, true},
                                  {true, {{"value", std::string("yes")}}, false}};
    const auto& action = *ToggleShowHiddenFilesAction::shared();
    for (const auto& c : cases) {
        SelectionFixture f;
        f.pane->list->hidden = c.before;
        action.apply(f.context(c.args));
        EXPECT_EQ(f.pane->list->hidden, c.after);
        // One message is expected per run, also for the case where the value was already true and
        // nothing changed.
        ASSERT_EQ(f.pane->paneView->notifications.size(), 1u);
        EXPECT_EQ(f.pane->paneView->notifications[0].id, "core.display.hidden.message");
        EXPECT_EQ(f.pane->paneView->notifications[0].text,
                  c.after ? "Hidden files are now shown" : "Hidden files are not shown");

        // The menu item is set up after the action has run, so its check mark must reflect the
        // list's present state and not the one before.
        QAction item("Show Hidden Files");
        action.setup(item, f.context());
        EXPECT_TRUE(item.isCheckable());
        EXPECT_EQ(item.isChecked(), c.after);
    }
}

// A view controller that keeps the display mode and logs what the column editor redraws.
class ModeViewController final : public PaneViewController {
public:
    std::vector<std::string> log;
    test::panes::RecordingStatusBar bar;
    // Not owned. PaneFixture points it at the state that the pane then keeps; it has to be set
    // before setDisplayModeFactory is called, which dereferences it.
    PaneState* state = nullptr;

    // No widgets exist behind this controller. The pane is tested through its state and the log
    // alone, so the drawing and scrolling calls that no test looks at do nothing.
    QWidget* containerView() const override { return nullptr; }
    QWidget* listView() const override { return nullptr; }
    void scrollToItem(std::int64_t) override {}
    std::optional<QRectF> itemRect(std::int64_t) const override { return std::nullopt; }
    void showMenu(QMenu*) override {}
    StatusTextManager& statusBar() override { return bar; }
    void reloadConfiguration() override {}
    void modelChanged(bool, bool, bool) override {}
    void redrawItems(const std::vector<std::int64_t>&) override {}
    void redrawList() override { log.push_back("list"); }
    void updateQuickSelectIndicator() override { log.push_back("indicator"); }
    void flashQuickSelectField() override {}
    void showProgress(bool) override {}
    void setHeaderOrdering(const ListOrdering&) override {}
    // The id is logged before the factory is moved into the state, since the local pointer is
    // empty after the move. Handing it on is what makes PaneFixture::mode() report the new mode.
    void setDisplayModeFactory(std::shared_ptr<DisplayModeFactory> factory) override {
        log.push_back("mode " + factory->id());
        state->setDisplayModeFactory(std::move(factory));
    }
};

// A real pane controller over a test list, in a fake window.
struct PaneFixture {
    PaneFixture() {
        PaneControllerImpl::Environment environment;
        environment.configuration = std::make_shared<test::TwoLayerConfiguration>("", "");
        // The view and the pane controller share one view controller, so the log collects calls
        // that arrive through either of them.
        auto view = std::make_shared<PaneViewImpl>(viewController, list.model);
        pane = std::make_shared<PaneControllerImpl>(
            "pane-1", window, viewController, view,
            std::make_unique<PaneHistoryImpl>(
                std::vector<File>{list.fs->file("/a"), list.fs->file("/b"), list.fs->file("/c")}),
            std::move(environment));
        // Starts in the 3column mode. A display mode case that ends in "3column" therefore means
        // that nothing was changed.
        auto state =
            std::make_shared<PaneStateImpl>(list.model, DisplayModeFactoryService().factory("3column"),
                                            LazyPaneStateManagerImpl::Environment{});
        // The raw pointer has to be taken before the next line moves the state into the pane. The
        // pane then owns the object, so the pointer holds as long as the pane keeps this state.
        viewController->state = state.get();
        pane->setState(std::move(state));
    }
    // A destructor's body runs before the members are destroyed, so the application object still
    // exists when the pending deletions of closed sheets are delivered.
    ~PaneFixture() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(nullptr, pane, nullptr, std::move(args));
    }
    std::string mode() const { return pane->state().displayModeFactory()->id(); }

    test::WidgetApplication app;
    test::ModelFixture list;
    std::shared_ptr<test::panes::FakeWindow> window = std::make_shared<test::panes::FakeWindow>();
    std::shared_ptr<ModeViewController> viewController = std::make_shared<ModeViewController>();
    std::shared_ptr<PaneControllerImpl> pane;
    ListViewActionEnvironment environment{[] { return std::make_shared<const TableColumnManager>(); },
                                          [] { return std::make_shared<const DisplayModeFactoryService>(); }};
};

TEST(ListDisplayActionsTest, DisplayModeFromTheArgumentOrTheSheet) {
    struct Case {
        ostrel::AnyLuaValue mode;
        std::string result;
    };
    // A string is always acted on: both spellings of the two-column mode lead to the id "2column",
    // and an unknown one ends in "table". A number is not taken as a mode, so the fixture's
    // "3column" stays in place.
    const std::vector<Case> cases{{std::string("2columns"), "2column"},
                                  {std::string("2column"), "2column"},
                                  {std::string("nope"), "table"},
                                  {std::int64_t(5), "3column"}};
    for (const auto& c : cases) {
        PaneFixture f;
        DisplayModeAction(f.environment).apply(f.context({{"mode", c.mode}}));
        EXPECT_EQ(f.mode(), c.result);
    }

    PaneFixture f;
    const auto dialog = DisplayModeAction(f.environment).showDialog(f.context());
    ASSERT_TRUE(dialog);
    // The dialog opens with the current mode chosen, so that OK without a click would keep it. The
    // test then picks another radio to see a change.
    EXPECT_TRUE(dialog->column3DisplayMode()->isChecked());
    dialog->column1DisplayMode()->click();
    dialog->okButton()->click();
    EXPECT_EQ(f.mode(), "1column");
}

TEST(ListDisplayActionsTest, EditColumnsSetsTheParsedColumnsAndRedraws) {
    PaneFixture f;
    // Parsed from text so that the same text can be expected back in the prompt and again after
    // OK, which checks parsing and formatting as a round trip.
    f.pane->state().setColumns(parseTableColumns(">size:80,modified:135", TableColumnManager()));
    const EditColumnsAction action(f.environment);
    const auto box = action.prompt(f.context());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->topTitle(), "Edit Columns");
    EXPECT_EQ(box->message(), "Columns configuration");
    EXPECT_EQ(box->okButton()->text(), "OK");
    EXPECT_EQ(box->textView()->text().toStdString(), ">size:80,modified:135");

    // OK on unchanged text still goes the whole way: the columns are set again and the pane is
    // redrawn.
    box->onOkPressedAction();
    QApplication::processEvents();
    EXPECT_FALSE(box->window());
    EXPECT_EQ(formatTableColumns(f.pane->state().columns()), ">size:80,modified:135");
    // The order is part of the expectation: the quick select indicator is updated first, then the
    // list is redrawn.
    EXPECT_EQ(f.viewController->log, (std::vector<std::string>{"indicator", "list"}));

    // Text that names no column still applies: the list is then empty.
    const auto second = action.prompt(f.context());
    second->textView()->setText("nothing");
    second->onOkPressedAction();
    EXPECT_TRUE(f.pane->state().columns().empty());
}

TEST(FolderActionsTest, ShortcutsLoadTheirFolderAndClearRecentKeepsOneEntry) {
    PaneFixture f;
    // The fixture gives the history /a, /b and /c. Clearing leaves one entry and not an empty
    // history.
    EXPECT_EQ(f.pane->recentLocations().items().size(), 3u);
    ClearRecentLocationsAction::shared()->apply(f.context());
    EXPECT_EQ(f.pane->recentLocations().items().size(), 1u);

    // The shortcut actions need only a list that records what it loads, so the lighter fixture
    // with the counting pane serves here.
    SelectionFixture s;
    OpenConfigurationFolderAction([&] { return s.fs->file("/config"); }).apply(s.context());
    OpenPluginsFolderAction([&] { return s.fs->file("/config/Plugins"); }).apply(s.context());
    EXPECT_EQ(s.pane->list->loaded, (std::vector<std::string>{"/config", "/config/Plugins"}));
}

// Go to Path on a list whose folder is local (with device information) or not; an archive is a file system
// of its own that carries the device information of the local disk it lies on.
struct GoToFixture : SelectionFixture {
    GoToFixture(bool local, bool onLocalDevice) {
        // The base constructor has already built its rows and folder on a first file system. This
        // assignment replaces that system, so the folder has to be set again below, while the rows
        // stay as they were.
        fs = TestFileSystem::make(TestFileSystem::Options{.isLocal = local});
        fs->addFolder("/home/me/sub");
        // This folder exists on the separate disk and not on the pane's own file system. That
        // difference lets the tests see when a typed path leaves the folder's file system.
        disk->addFolder("/outside/there");
        FileInfo info(fs->file("/home/me"));
        if (onLocalDevice)
            info.deviceInfo = StorageDeviceInfo({1, 2}, 0, 512, 512, 1, 1, 1, 1, 1, "ext4", "/", "/dev/x",
                                                StorageDeviceFlags::local);
        pane->list->folder = info;
    }
    // The validator's answer for text, waited for.
    static bool accepts(TextInputDialog& dialog, const QString& text) {
        // Validation may finish later, so the helper starts it and runs the main queue until the
        // dialog is no longer validating. The answer is read from the Go button, which is enabled
        // for acceptable text. The field's bytes are passed, and not its displayed text, because a
        // path need not be valid Unicode.
        dialog.inputField()->setText(text);
        dialog.validate(dialog.inputField()->bytes());
        platform::MainQueue::shared().runUntil([&] { return !dialog.isValidating(); },
                                               platform::test::waitLimit);
        return dialog.proceedButton()->isEnabled();
    }

    // Which file system the last loaded folder is on.
    std::shared_ptr<FileSystem> lastLoadedSystem() const {
        // Null means either that nothing was loaded or that the last pointer is not a resolved
        // one. The cast reads the file held by the pointer directly, so nothing is looked up again
        // and the file system can be compared by identity.
        const auto* resolved =
            pane->list->loadedPointers.empty()
                ? nullptr
                : dynamic_cast<const ResolvedFilePointer*>(pane->list->loadedPointers.back().get());
        return resolved ? resolved->file.fileSystem() : nullptr;
    }

    // Stands for the local disk and is distinct from fs even where both know the same path. The
    // action below is built from it and from the retainer, so both have to be declared first; the
    // captured copy gives the action its own reference to the disk.
    std::shared_ptr<TestFileSystem> disk = TestFileSystem::make();
    std::shared_ptr<RetainerService> retainer = std::make_shared<RetainerService>();
    GoToPathAction action{{{retainer, [] { return nullptr; }}, [disk = disk] { return disk->file("/"); }}};
};

TEST(GoToPathActionTest, LocalFoldersAcceptOnlyExistingPaths) {
    // The first flag makes the file system local, the second adds the device information. Both
    // together are the ordinary local folder /home/me.
    GoToFixture f(true, true);
    const auto dialog = f.action.prompt(f.context());
    EXPECT_EQ(dialog->titleText, "Go to Path");
    EXPECT_EQ(dialog->label()->text(), "Path:");
    EXPECT_EQ(dialog->proceedButton()->text(), "Go");
    EXPECT_EQ(dialog->inputField()->text(), "/home/me");
    // Relative text is resolved against the folder of the list: "sub" means /home/me/sub, which
    // exists, while "missing" would be /home/me/missing, which does not.
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "sub"));
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "/home"));
    EXPECT_FALSE(GoToFixture::accepts(*dialog, "missing"));
    EXPECT_FALSE(GoToFixture::accepts(*dialog, ""));
    // A URL's scheme in any case.
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "file:///home/me/sub"));
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "FILE:///home/me/sub"));
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "File:///home"));
    EXPECT_FALSE(GoToFixture::accepts(*dialog, "FILE:///home/me/missing"));
    EXPECT_TRUE(GoToFixture::accepts(*dialog, "/home/me"));

    // Unchanged: the same folder again.
    dialog->onProceedPressed();
    EXPECT_EQ(f.pane->list->loaded, (std::vector<std::string>{"/home/me"}));

    const auto second = f.action.prompt(f.context());
    second->inputField()->setText("sub");
    // Pressed without waiting for a validation, and checked without running the main queue: from a
    // local folder the load is recorded before this call returns.
    second->onProceedPressed();
    EXPECT_EQ(f.pane->list->loaded.back(), "/home/me/sub");
}

// From a local folder, the program's own text for a place inside an archive is refused with the reason;
// other refused texts show none.
TEST(GoToPathActionTest, ALocalFolderSaysWhyAnArchivePlaceIsRefused) {
    GoToFixture f(true, true);
    f.fs->addFile("/home/me/arc1.tar.gz");
    const auto dialog = f.action.prompt(f.context());
    struct Case {
        const char* text;
        bool accepted;
        const char* note;
    };
    const std::string why =
        "This is a place inside the archive \"arc1.tar.gz\": open the archive to go there.";
    // The first three are the archive's own notation with a full path, a relative one, and the
    // archive's top folder. "/home/me/missing!//top" has the same form, but no such archive
    // exists, so it is refused like any other wrong path, without a note. The texts point into
    // why, which has to outlive this array.
    const Case cases[] = {
        {"/home/me/arc1.tar.gz!//top", false, why.c_str()},
        {"arc1.tar.gz!//top/deeper", false, why.c_str()},
        {"/home/me/arc1.tar.gz!//", false, why.c_str()},
        {"/home/me/missing!//top", false, ""},
        // The archive's path without "!" goes on below a file.
        {"/home/me/arc1.tar.gz/top", false, "\"arc1.tar.gz\" on this path is a file, not a folder."},
        {"arc1.tar.gz/top/deeper", false, "\"arc1.tar.gz\" on this path is a file, not a folder."},
        {"missing", false, ""},
        {"sub", true, ""},
    };
    SheetWindow& sheet = *dialog->window();
    // One dialog goes through every case in turn, so a note left by one text must be replaced or
    // removed by the next. The last case, "sub", is accepted and has to clear what came before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GoToFixture::accepts(*dialog, c.text), c.accepted);
        EXPECT_EQ(dialog->note()->text().toStdString(), c.note);
        // Asks whether the note itself is shown within its window. The right side is true for a
        // note with text, so an empty note must also be hidden and take up no room.
        EXPECT_EQ(dialog->note()->isVisibleTo(dialog->window()), *c.note != 0);
        // The sheet fits its content, a note over two lines too: nothing is cut.
        EXPECT_EQ(sheet.height(), sheet.layout()->totalHeightForWidth(sheet.width()));
    }
    // Closed, the sheet leaves the fixture's retainer, which it would otherwise hold in turn.
    dialog->onCancelPressed();
}

TEST(GoToPathActionTest, OtherFoldersAcceptAnyTextAndOfferNoCompletion) {
    // Without device information, and inside an archive on a local disk.
    for (const bool onLocalDevice : {false, true}) {
        SCOPED_TRACE(onLocalDevice);
        // Not local in both rounds. The second adds device information of a local disk, which
        // alone must not make the folder count as local.
        GoToFixture f(false, onLocalDevice);
        const auto dialog = f.action.prompt(f.context());
        // Text is accepted here without a check that the path exists; only empty text is refused.
        EXPECT_TRUE(GoToFixture::accepts(*dialog, "missing"));
        EXPECT_TRUE(GoToFixture::accepts(*dialog, "/outside/there"));
        EXPECT_FALSE(GoToFixture::accepts(*dialog, ""));
        // The optional separates "no answer yet" from "answered with no candidates". The completer
        // must answer before it returns, since the check follows at once.
        std::optional<std::vector<CompletionCandidate>> offered;
        dialog->inputField()->completer()("s", [&](std::vector<CompletionCandidate> c) { offered = c; });
        ASSERT_TRUE(offered);
        EXPECT_TRUE(offered->empty());

        // Text with a zero byte names no file: nothing is loaded.
        dialog->inputField()->setText(QString("a") + QChar(0) + "b");
        dialog->onProceedPressed();
        EXPECT_TRUE(f.pane->list->loaded.empty());

        // "~" is home in typed text.
        const auto second = f.action.prompt(f.context());
        second->inputField()->setText("~/x");
        second->onProceedPressed();
        // From a folder that is not local the load arrives through the main queue, so the queue is
        // run until it is recorded. The limit keeps a failure from hanging the test.
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !f.pane->list->loaded.empty(); },
                                                           platform::test::waitLimit));
        // The expected path is computed by the same rule for typed text, so the test does not
        // depend on the home folder of the machine it runs on.
        EXPECT_EQ(f.pane->list->loaded[0], Path::root().resolveTypedText("~/x").rawValue());
    }
}

// Inside an archive the prompt starts from the location as the window title names it; confirmed unchanged
// it loads the same folder of the archive, and so does the text of another of its folders.
TEST(GoToPathActionTest, InAnArchiveTheTextNamesTheArchive) {
    // Null means that the prompt's own text is confirmed unchanged. In the second round
    // /outside/arc.tar names the archive, "!/" ends that name, and /home/me/sub is the path inside
    // it, which is what must be loaded.
    for (const auto& [text, loaded] : std::vector<std::pair<const char*, const char*>>{
             {nullptr, "/home/me"}, {"/outside/arc.tar!//home/me/sub", "/home/me/sub"}}) {
        SCOPED_TRACE(text ? text : "unchanged");
        GoToFixture f(false, true);
        f.disk->addFile("/outside/arc.tar");
        // Ties the pane's file system to the archive file on the disk. The prompt's text is built
        // from this link: /outside/arc.tar, then "!/", then the inner path /home/me.
        f.fs->setParent(f.disk->file("/outside/arc.tar"));
        const auto dialog = f.action.prompt(f.context());
        EXPECT_EQ(dialog->inputField()->text(), "/outside/arc.tar!//home/me");
        if (text)
            dialog->inputField()->setText(text);
        dialog->onProceedPressed();
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !f.pane->list->loaded.empty(); },
                                                           platform::test::waitLimit));
        EXPECT_EQ(f.pane->list->loaded, std::vector<std::string>{loaded});
        // A path alone does not tell which file system it was loaded from, so the system is
        // compared by identity as well.
        EXPECT_EQ(f.lastLoadedSystem(), std::shared_ptr<FileSystem>(f.fs));
    }
}

// A full path leaves the folder's file system when only the local disk has it; relative text and paths the
// file system has stay on it.
TEST(GoToPathActionTest, AFullLocalPathLeavesAnArchive) {
    struct Case {
        const char* text;
        const char* loaded;
        bool onDisk;
    };
    // /outside/there is known to the disk only and goes there. /home/me/sub and its relative form
    // exist in the archive and stay in it. /nowhere exists in neither place, so there is no reason
    // to leave, and the path is loaded on the archive's file system.
    const Case cases[] = {
        {"/outside/there", "/outside/there", true},
        {"/home/me/sub", "/home/me/sub", false},
        {"sub", "/home/me/sub", false},
        {"/nowhere", "/nowhere", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GoToFixture f(false, true);
        const auto dialog = f.action.prompt(f.context());
        dialog->inputField()->setText(c.text);
        dialog->onProceedPressed();
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !f.pane->list->loaded.empty(); },
                                                           platform::test::waitLimit));
        EXPECT_EQ(f.pane->list->loaded, std::vector<std::string>{c.loaded});
        EXPECT_EQ(f.lastLoadedSystem(),
                  c.onDisk ? std::shared_ptr<FileSystem>(f.disk) : std::shared_ptr<FileSystem>(f.fs));
    }
}

// In a view of the local folder /home/me (flattened, disk usage), a typed path is a folder of the disk: the
// pane then lists, names and acts on that folder. Only the view's own path, unchanged, reloads the view.
TEST(GoToPathActionTest, InAViewATypedPathLoadsTheRealFolder) {
    // Each entry builds one kind of view over a real folder. Both views keep the folder's path, so
    // the path looks the same in the view and on the disk and only the file system tells them
    // apart.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<FileSystem>(const File&)>>> views =
        {
            {"flatten",
             [](const File& folder) {
                 return std::make_shared<FlattenFileSystem>(folder, std::vector{folder.resolve("sub")});
             }},
            {"disk usage",
             [](const File& folder) {
                 return std::make_shared<DiskUsageFileSystem>(folder, DiskUsageNode::tree(folder.path(), {}));
             }},
        };
    struct Case {
        const char* text;
        const char* loaded;
        bool inView;
    };
    // The paths are worked out from /home/me: "sub" goes one level down and ".." up to /home, both
    // on the disk. /home/me is the view's own path, the one case that must stay in the view.
    const Case cases[] = {
        {"/outside/there", "/outside/there", false},
        {"sub", "/home/me/sub", false},
        {"..", "/home", false},
        {"/home/me", "/home/me", true},
    };
    for (const auto& [name, makeView] : views) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.text);
            GoToFixture f(true, true);
            // In this test fs is the local disk that the view is built over. The fixture adds this
            // folder only to its separate disk, so it has to be created here too.
            f.fs->addFolder("/outside/there");
            const auto view = makeView(f.fs->file("/home/me"));
            // Replaces only the file of the folder's information and keeps the device information
            // from the fixture, so the pane shows a view whose details still look like a local
            // folder's.
            f.pane->list->folder->file = view->get(Path::get("/home/me"));
            const auto dialog = f.action.prompt(f.context());
            EXPECT_EQ(dialog->inputField()->text(), "/home/me");
            EXPECT_TRUE(GoToFixture::accepts(*dialog, c.text));
            EXPECT_FALSE(GoToFixture::accepts(*dialog, "missing"));
            // The answer may come from another thread, so it is handed over through a promise. The
            // wait below blocks this thread without running the main queue, so the answer must not
            // depend on that queue. The callback may run only once, as a promise accepts a single
            // value.
            std::promise<std::vector<std::string>> offered;
            dialog->inputField()->completer()("s", [&](std::vector<CompletionCandidate> candidates) {
                std::vector<std::string> texts;
                for (const auto& candidate : candidates)
                    texts.push_back(candidate.insertText);
                offered.set_value(std::move(texts));
            });
            // "sub" is the one entry of /home/me that begins with s, and the slash marks it as a
            // folder. This holds for both views, though neither lists the folder as the disk does.
            EXPECT_EQ(offered.get_future().get(), std::vector<std::string>{"sub/"})
                << "completed on the disk";
            dialog->inputField()->setText(c.text);
            dialog->onProceedPressed();
            EXPECT_EQ(f.pane->list->loaded, std::vector<std::string>{c.loaded});
            EXPECT_EQ(f.lastLoadedSystem(), c.inView ? view : std::shared_ptr<FileSystem>(f.fs));
        }
    }
}

// A folder named with a 0xff byte beside its look-alike (U+FFFD): the field shows the start path so that
// its bytes come back, and what is typed after it keeps them too.
TEST(GoToPathActionTest, TheFieldKeepsAPathsBytes) {
    struct Case {
        QString typed; // appended to the start text; empty: unchanged
        std::string loaded;
    };
    // The byte 0xff cannot occur in valid UTF-8, so a plain conversion to a QString would lose it.
    // The hex escape ends at the slash, which is no hex digit, so the second path is that one byte
    // followed by /inner.
    const Case cases[] = {
        {"", "/home/me/name\xff"},
        {"/inner", "/home/me/name\xff/inner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        GoToFixture f(true, true);
        f.fs->addFolder("/home/me/name\xff/inner");
        // The look-alike really exists with the same subfolder. Text whose byte was lost would
        // then still be accepted and would load the wrong folder, so only the loaded path can
        // reveal the mistake.
        f.fs->addFolder("/home/me/name\uFFFD/inner");
        f.pane->list->folder->file = f.fs->file("/home/me/name\xff");
        const auto dialog = f.action.prompt(f.context());
        // Starts from what the field shows and not from the raw path, since the byte has to
        // survive through the displayed form. The next check makes sure that this form is not
        // simply the replacement character.
        const QString text = dialog->inputField()->text() + c.typed;
        EXPECT_NE(text, QString::fromStdString("/home/me/name\uFFFD" + c.typed.toStdString()));
        EXPECT_TRUE(GoToFixture::accepts(*dialog, text));
        dialog->onProceedPressed();
        EXPECT_EQ(f.pane->list->loaded, std::vector<std::string>{c.loaded});
    }
}

// Tabs of one side as a list: open() puts a counting pane on the folder after its origin, up to a limit,
// and copies the origin's ordering as a new tab inherits its state.
class ListTabs final : public TabManager {
public:
    using TabManager::open;

    std::int64_t getCount(TabPosition) const override { return std::int64_t(panes.size()); }
    std::shared_ptr<PaneContext> getTab(TabPosition, std::int64_t index) const override {
        return panes.at(std::size_t(index));
    }
    std::int64_t getActiveTabIndex(TabPosition) const override { return 0; }
    TabPosition getPosition(const PaneContext&) const override { return TabPosition::left; }
    // Compares addresses, because every CountingPane has the same id. -1 means that the pane is
    // not a tab here.
    std::int64_t getIndex(const PaneContext& pane) const override {
        for (std::size_t i = 0; i < panes.size(); ++i)
            if (panes[i].get() == &pane)
                return std::int64_t(i);
        return -1;
    }
    std::shared_ptr<PaneContext> open(const std::shared_ptr<FilePointer>& ptr,
                                      const std::shared_ptr<PaneContext>& origin,
                                      const std::optional<std::string>&, bool, bool, bool) override {
        // Null is the refusal that the tree actions answer with "Tab limit exceeded."
        if (std::int64_t(panes.size()) >= limit)
            return nullptr;
        auto pane = std::make_shared<CountingPane>();
        // The pointer has to resolve to a file, since its result is dereferenced at once.
        pane->list->folder = FileInfo(*ptr->deserialize());
        pane->list->currentOrdering = origin->model()->ordering();
        // With the origin at 0 the new pane goes to 1 and whatever was at 1 moves to 2. An origin
        // that is not a tab has index -1, which puts the new pane at the front.
        panes.insert(panes.begin() + getIndex(*origin) + 1, pane);
        return pane;
    }
    void activate(const std::shared_ptr<PaneContext>&) override {}
    void close(const std::shared_ptr<PaneContext>&) override {}

    std::vector<std::shared_ptr<PaneContext>> panes;
    std::int64_t limit = 30;
};

// A window of which only the tab manager works. Panes, native window and progress dialogs are null
// and running an action does nothing, so an action tested with it has to manage with the tabs
// alone.
class TabWindow final : public WindowContext {
public:
    using WindowContext::run;
    QWidget* nativeWindow() const override { return nullptr; }
    std::shared_ptr<PaneManager> panes() const override { return nullptr; }
    std::shared_ptr<TabManager> tabs() const override { return tabManager; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }
    std::shared_ptr<IProgressDialog> makeProgressDialog(const std::string&) override { return nullptr; }
    void run(const std::shared_ptr<Action>&) override {}
    void run(const std::shared_ptr<Action>&, const ActionContext&) override {}

    std::shared_ptr<ListTabs> tabManager = std::make_shared<ListTabs>();
};

// A real folder (big.bin 5000 bytes, a/one.txt 10, a/b/two.txt 200) in the one tab of a window.
struct TreeFixture {
    TreeFixture() {
        // Has to come before localFileSystem() is used a few lines below to resolve the temporary
        // folder.
        test::installLocalFileSystem();
        folder.write("big.bin", std::string(5000, 'x'));
        folder.write("a/one.txt", std::string(10, 'x'));
        folder.write("a/b/two.txt", std::string(200, 'x'));
        pane->list->folder = FileInfo(localFileSystem()->get(Path::get(folder.path())));
        // Size, ascending, folders mixed: different from the list's default, so a copied ordering
        // can be recognised, and ascending, so that the disk usage tab's descending order shows up
        // as a change made by the action.
        pane->list->currentOrdering = ListOrdering(SizeFileComparator::instance(), true, false);
        pane->window = window;
        window->tabManager->panes = {pane};
    }
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window, pane, nullptr, std::move(args));
    }
    const std::vector<std::shared_ptr<PaneContext>>& tabs() const { return tabManager->panes; }

    test::WidgetApplication app;
    test::TempFolder folder;
    std::shared_ptr<CountingPane> pane = std::make_shared<CountingPane>();
    std::shared_ptr<TabWindow> window = std::make_shared<TabWindow>();
    // A second owner of the tabs. The tests can still count them after the window has been
    // destroyed, which tabs() relies on. It is read from window and must therefore be declared
    // after it.
    std::shared_ptr<ListTabs> tabManager = window->tabManager;
    std::shared_ptr<test::RecordingTaskQueue> queue = std::make_shared<test::RecordingTaskQueue>();
    // The first callable captures this fixture, so an action made from the environment must not
    // run after the fixture is gone. The configuration sets a completion sound for disk usage and
    // none for flatten.
    Internal::TreeViewAction::Environment environment{
        [this] { return queue; },
        [] {
            return std::make_shared<test::TwoLayerConfiguration>(
                "behavior: {actions: {core.disk.usage.completionSound: \"bell\"}}", "");
        }};
};

TEST(TreeViewActionsTest, NotApplicableInTheirOwnViewUnlessGivenASource) {
    TreeFixture f;
    FlattenAction flatten(f.environment);
    AnalyzeDiskUsageAction diskUsage(f.environment);
    EXPECT_TRUE(flatten.isApplicable(f.context()));
    EXPECT_TRUE(diskUsage.isApplicable(f.context()));

    const auto local = localFileSystem()->get(Path::get(f.folder.path()));
    // An empty list of files is enough here: what matters is the kind of file system the folder is
    // on, not its contents.
    const auto flat = std::make_shared<FlattenFileSystem>(local, std::vector<File>{});
    f.pane->list->folder = FileInfo(flat->root());
    EXPECT_FALSE(flatten.isApplicable(f.context()));
    EXPECT_TRUE(diskUsage.isApplicable(f.context()));
    // A "src" argument names the folder to work on, so the view shown in the pane no longer stands
    // in the way.
    EXPECT_TRUE(flatten.isApplicable(f.context({{"src", f.folder.path()}})));

    // The same checks with the roles exchanged: each action refuses its own kind of view and still
    // accepts the other's.
    const auto usage = std::make_shared<DiskUsageFileSystem>(local, DiskUsageNode(0));
    f.pane->list->folder = FileInfo(usage->root());
    EXPECT_TRUE(flatten.isApplicable(f.context()));
    EXPECT_FALSE(diskUsage.isApplicable(f.context()));
    EXPECT_TRUE(diskUsage.isApplicable(f.context({{"src", f.folder.path()}})));

    f.pane->list->folder.reset();
    EXPECT_FALSE(flatten.isApplicable(f.context()));

    // The old id still finds the disk-usage action.
    bool found = false;
    for (const auto& action : builtInViewActions(BuiltInActionEnvironment{}))
        found = found || (action->deprecatedId() == "core.dirstat" && action->id() == "core.disk.usage");
    EXPECT_TRUE(found);
}

TEST(TreeViewActionsTest, RerootingWrapsTheAnalysisInItsParents) {
    // The analysis describes the folder /a/b/c itself, with a child that also happens to be called
    // c. Rerooting adds one node for each part of the path above it, and each added node takes the
    // size of the whole, 42.
    DiskUsageNode analysis(42);
    analysis.children().insertOrAssign("c", DiskUsageNode(42));
    const auto tree = AnalyzeDiskUsageAction::reroot(Path::get("/a/b/c"), analysis);
    EXPECT_EQ(tree.size, 42);
    const auto* a = tree.children().find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size, 42);
    const auto* b = a->children().find("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size, 42);
    EXPECT_TRUE(b->children().find("c"));
    // An added level has just the one child that leads down to the analysed folder; siblings on
    // the real disk are not known.
    EXPECT_EQ(tree.children().size(), 1u);

    // For the root there are no parents to add, so the analysis comes back with its own child
    // directly below.
    const auto root = AnalyzeDiskUsageAction::reroot(Path::root(), analysis);
    EXPECT_EQ(root.size, 42);
    EXPECT_TRUE(root.children().find("c"));
    EXPECT_EQ(root.children().size(), 1u);
}

TEST(TreeViewActionsTest, CompletionOpensATabAfterTheOrigin) {
    TreeFixture f;
    AnalyzeDiskUsageAction(f.environment).apply(f.context());
    // Applying the action only submits a task. No tab can appear until the queue is run below.
    ASSERT_EQ(f.queue->submitted.size(), 1u);
    EXPECT_EQ(f.queue->submitted[0]->options,
              (std::vector<AsyncTaskRunOption>{AsyncTaskRunOption::notification("bell")}));
    f.queue->runAll();
    ASSERT_EQ(f.tabs().size(), 2u);
    const auto opened = f.tabs()[1];
    const auto folder = opened->model()->folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path().rawValue(), f.folder.path());
    const auto* usage = dynamic_cast<DiskUsageFileSystem*>(folder->fileSystem().get());
    ASSERT_TRUE(usage);
    // The whole folder is 5000 + 10 + 200 = 5210 bytes; folder a holds 10 + 200 = 210, including
    // the file in its subfolder b.
    EXPECT_EQ(usage->treeSize(Path::get(f.folder.path())), 5210);
    EXPECT_EQ(usage->treeSize(Path::get(f.folder / "a")), 210);
    const auto ordering = opened->model()->ordering();
    EXPECT_EQ(ordering.comparator->id(), "size");
    // The tab first copied the origin's ascending order, so false here shows that the action
    // itself turned it to largest first.
    EXPECT_FALSE(ordering.isAscending);
    EXPECT_FALSE(ordering.showFoldersOnTop);

    FlattenAction(f.environment).apply(f.context());
    f.queue->runAll();
    ASSERT_EQ(f.tabs().size(), 3u);
    // Right after the origin, with the origin's ordering.
    const auto flatPane = f.tabs()[1];
    const auto flat = flatPane->model()->folder();
    ASSERT_TRUE(flat);
    const auto* view = dynamic_cast<FlattenFileSystem*>(flat->fileSystem().get());
    ASSERT_TRUE(view);
    std::vector<std::string> names;
    for (const auto& entry : flat->getChildren()->toArray(0))
        names.push_back(entry.path().name());
    // Sorted because the test makes no assumption about the order in which the view lists its
    // files. The names come from three different folder levels, and the folders a and b are not
    // among them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "one.txt", "two.txt"}));
    EXPECT_EQ(flatPane->model()->ordering().comparator->id(), "size");
    EXPECT_TRUE(flatPane->model()->ordering().isAscending);
}

TEST(TreeViewActionsTest, NothingOpensAfterAnAbortAClosedWindowOrAtTheTabLimit) {
    {
        TreeFixture f;
        FlattenAction(f.environment).apply(f.context());
        // Completed without a result, as after an abort.
        f.queue->submitted[0]->task->complete();
        EXPECT_EQ(f.tabs().size(), 1u);
        EXPECT_TRUE(f.pane->paneView->notifications.empty());
    }
    {
        TreeFixture f;
        AnalyzeDiskUsageAction(f.environment).apply(f.context());
        // The fixture's window goes away between submitting and running, so the action finds none
        // when its task ends. It must then open nothing and say nothing.
        f.window.reset();
        f.pane->window.reset();
        f.queue->runAll();
        EXPECT_EQ(f.tabs().size(), 1u);
        EXPECT_TRUE(f.pane->paneView->notifications.empty());
    }
    {
        TreeFixture f;
        // The origin's tab already fills this limit, so both tasks run to the end and are refused
        // only when they try to open their tabs.
        f.tabManager->limit = 1;
        FlattenAction(f.environment).apply(f.context());
        AnalyzeDiskUsageAction(f.environment).apply(f.context());
        f.queue->runAll();
        std::vector<std::string> messages;
        for (const auto& message : f.pane->paneView->notifications)
            messages.push_back(message.id + ": " + message.text);
        // The messages come in the order in which the tasks were submitted, each under the id of
        // its own action.
        EXPECT_EQ(messages, (std::vector<std::string>{"core.flatten.message: Tab limit exceeded.",
                                                      "core.disk.usage.message: Tab limit exceeded."}));
    }
}

// Refresh in a flattened view flattens its folder again: a file deleted meanwhile leaves the list, and "List
// was updated." is said once the new view is shown. An aborted flatten says nothing; a plain folder is read
// again by force.
TEST(TreeViewActionsTest, RefreshRebuildsAFlattenedView) {
    TreeFixture f;
    // The refresh action gets its own flatten action with the same environment, so a rebuild is
    // submitted to the queue that this test drains.
    const RefreshPaneAction refresh(std::make_shared<FlattenAction>(f.environment));
    FlattenAction(f.environment).apply(f.context());
    f.queue->runAll();
    ASSERT_EQ(f.tabs().size(), 2u);
    const auto flatPane = std::dynamic_pointer_cast<CountingPane>(f.tabs()[1]);
    ASSERT_TRUE(flatPane);
    // A copy, so that the first view's file system stays available for comparison after the pane
    // has been asked to load another.
    const auto flat = *flatPane->list->folder;
    // A counting list does not read its folder, so the rows are filled in by hand from the view.
    for (const auto& file : flat.file.getChildren()->toArray(0))
        flatPane->list->rows.push_back(ListModelItem::file(FileInfo(file)));
    // Finds the row of one.txt by name, since its position in the view is not fixed. Subtracting
    // the iterators gives the index for the cursor.
    flatPane->list->cursor =
        std::find_if(flatPane->list->rows.begin(), flatPane->list->rows.end(),
                     [](const ListModelItem& row) { return row.info().path().name() == "one.txt"; }) -
        flatPane->list->rows.begin();
    std::filesystem::remove(f.folder / "a/b/two.txt");
    const ActionContext inView(f.window, flatPane, nullptr);

    refresh.apply(inView);
    EXPECT_TRUE(flatPane->paneView->notifications.empty()) << "said before the list was read";
    f.queue->runAll();
    // A flattened view is replaced through load() and not by refresh(), so the forced refresh
    // counter stays at 0.
    EXPECT_EQ(flatPane->list->refreshes, 0);
    ASSERT_EQ(flatPane->list->loadedPointers.size(), 1u);
    const auto rebuilt = flatPane->list->loadedPointers[0]->deserialize();
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(dynamic_cast<FlattenFileSystem*>(rebuilt->fileSystem().get()));
    EXPECT_NE(rebuilt->fileSystem(), flat.file.fileSystem()) << "a new view";
    EXPECT_EQ(rebuilt->path().rawValue(), f.folder.path());
    std::vector<std::string> names;
    for (const auto& entry : rebuilt->getChildren()->toArray(0))
        names.push_back(entry.path().name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.bin", "one.txt"}));
    EXPECT_EQ(flatPane->list->loadedNames[0], "one.txt") << "the cursor stays on its name";
    ASSERT_EQ(flatPane->paneView->notifications.size(), 1u);
    EXPECT_EQ(flatPane->paneView->notifications[0].text, "List was updated.");
    EXPECT_EQ(flatPane->paneView->notifications[0].id, "core.refresh.message");

    // Completed without a result, as after an abort.
    refresh.apply(inView);
    f.queue->submitted.back()->task->complete();
    // Both counters still show the one success from before: a task that ended without a result
    // neither loads anything nor reports an update.
    EXPECT_EQ(flatPane->list->loadedPointers.size(), 1u);
    EXPECT_EQ(flatPane->paneView->notifications.size(), 1u);

    // The origin's tab shows the plain folder, so here the list is refreshed by force and no new
    // pointer is loaded.
    refresh.apply(f.context());
    EXPECT_EQ(f.pane->list->refreshes, 1);
    EXPECT_TRUE(f.pane->list->loadedPointers.empty());
    ASSERT_EQ(f.pane->paneView->notifications.size(), 1u);
    EXPECT_EQ(f.pane->paneView->notifications[0].text, "List was updated.");
}

TEST(PreviewActionTest, ApplicableForLocalRowsAndTogglesThePanel) {
    SelectionFixture f;
    const auto& action = *PreviewAction::shared();
    EXPECT_FALSE(action.isApplicable(f.context())); // no cursor
    f.pane->list->cursor = 1;
    EXPECT_FALSE(action.isApplicable(f.context())); // a row of a non-local file system

    auto local = TestFileSystem::make(TestFileSystem::Options{.isLocal = true});
    local->addFile("/d/x.txt");
    // Row 0 is the go-up row and row 1 the file. The cursor is still on 1 from above, so the first
    // check concerns the file itself.
    f.pane->list->rows = {ListModelItem::up(FileInfo(local->file("/"))),
                          ListModelItem::file(FileInfo(local->file("/d/x.txt")))};
    f.pane->list->folder = FileInfo(local->file("/d"));
    EXPECT_TRUE(action.isApplicable(f.context()));
    f.pane->list->cursor = 0;
    EXPECT_TRUE(action.isApplicable(f.context()));
    // The go-up row is judged by the folder of the list. The row itself still refers to the local
    // file system, yet the action stops being applicable once the folder is not local.
    f.pane->list->folder = FileInfo(f.fs->file("/apps"));
    EXPECT_FALSE(action.isApplicable(f.context())); // the go-up row of a non-local folder
    f.pane->list->rows.clear();
    f.pane->list->cursor = -1;
    EXPECT_FALSE(action.isApplicable(f.context()));

    // apply() toggles the panel even though the action is not applicable just now. The panel is
    // shared by the whole process, so the second call also leaves it hidden for whatever runs
    // next.
    action.apply(f.context());
    EXPECT_TRUE(PreviewPanel::shared().isVisible());
    action.apply(f.context());
    EXPECT_FALSE(PreviewPanel::shared().isVisible());
}

} // namespace
} // namespace tovra
