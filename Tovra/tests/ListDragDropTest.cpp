/*
 * Checks what happens to files between the start of a drag in one list and the drop in another.
 * The tests follow that path: a row tells whether it is a local file, dragPaths collects paths,
 * mimeDataForPaths packs them, draggedFiles unpacks them, dropTarget and filesToDrop settle where
 * they go and which ones remain, and PrepareDragDropTask chooses between move and copy. Real files
 * in a temporary folder serve as local rows, and in-memory file systems play the archives, which
 * take no part in dragging. Display modes are fakes that turn points into rows, so no window is
 * needed.
 */
#include "Tovra/ListView/ListDragDrop.h"

#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/URLFileSystem.h"
#include "Tovra/ListView/PrepareDragDropTask.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "Tovra/tests/ListViewFixtures.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tovra {
namespace {

using test::FakeDataSource;
using test::FakeDisplayMode;
using test::localItem;
using test::TempFolder;
using test::TestAsyncTaskContext;
using test::TestFileSystem;
using test::TestOperation;

// Compares raw path bytes, so names that are not UTF-8 count exactly. The file system is lost
// here, which is why tests that care about it check fileSystem() as well.
std::vector<std::string> pathsOf(const std::vector<File>& files) {
    std::vector<std::string> result;
    for (const auto& file : files)
        result.push_back(file.path().rawValue());
    return result;
}

// The point lies 5 px inside the row. A row number past the end gives a point below the list,
// which the tests use on purpose.
QPointF rowPoint(std::int64_t row) {
    return {5, double(row) * FakeDisplayMode::rowHeight + 5};
}

// A folder "shown" with a go-up row, two files, a subfolder and a third file, as a list would show it.
struct ShownFolder {
    // The temporary folder is declared first because the path below is built from it, and so that
    // it is removed last.
    TempFolder temp;
    std::string shown = temp / "shown";
    FakeDataSource source;
    // The mode reaches the source through this object's address, so a ShownFolder must stay where
    // it was made and not be copied.
    FakeDisplayMode mode{[this] { return source.count(); }};

    ShownFolder() {
        temp.write("shown/a.txt", "a");
        temp.write("shown/b.txt", "b");
        std::filesystem::create_directories(shown + "/sub");
        temp.write("shown/c.txt", "c");
        source.folder = localItem(shown, true);
        // Row numbers in the tests refer to this order: 0 goes up, 1 is a.txt, 2 is b.txt, 3 is
        // sub and 4 is c.txt. The subfolder sits between files so that list order can be told from
        // an order by kind.
        source.items = {localItem(temp.path(), true), localItem(shown + "/a.txt"),
                        localItem(shown + "/b.txt"), localItem(shown + "/sub"), localItem(shown + "/c.txt")};
    }
};

TEST(ListViewItemTest, RowsOfLocalAndOtherFileSystems) {
    ShownFolder folder;
    const ListViewItem up = folder.source.items[0];
    EXPECT_EQ(up.localPath(), folder.temp.path());
    // The go-up row can take a drop, being a folder, but is no file to drag. The subfolder in row
    // 3 is both.
    EXPECT_FALSE(up.isLocalFile());
    EXPECT_TRUE(up.isLocalFolder());
    const ListViewItem file = folder.source.items[1];
    EXPECT_EQ(file.localPath(), folder.shown + "/a.txt");
    EXPECT_TRUE(file.isLocalFile());
    EXPECT_FALSE(file.isLocalFolder());
    EXPECT_TRUE(folder.source.items[3].isLocalFolder());
    EXPECT_TRUE(folder.source.items[3].isLocalFile());

    // An archive: nothing can be dragged from it or dropped into it.
    const auto archive = TestFileSystem::make();
    archive->addFolder("/inner");
    archive->addFile("/inner/x.txt", "x");
    for (const ListViewItem& item :
         {test::itemAt(archive->file("/inner/x.txt")), test::itemAt(archive->file("/inner"), true),
          test::itemAt(archive->file("/inner"))}) {
        // These rows do have file information, so it is the missing local path alone that rules
        // them out, for files and folders alike.
        EXPECT_FALSE(item.localPath());
        EXPECT_TRUE(item.fileInfo());
        EXPECT_FALSE(item.isLocalFile());
        EXPECT_FALSE(item.isLocalFolder());
    }
}

// A pane that only has a list model.
class ModelPane final : public PaneContext {
public:
    // The pane shares ownership of its model, so a test can drop the pane and still hold a filled
    // model.
    explicit ModelPane(std::shared_ptr<MutableListModel> model) : m_model(std::move(model)) {}
    std::string id() const override { return "pane"; }
    std::shared_ptr<WindowContext> windowContext() const override { return nullptr; }
    std::shared_ptr<MutableListModel> model() const override { return m_model; }
    std::shared_ptr<PaneView> view() const override { return nullptr; }
    std::shared_ptr<DisposableContainer> disposable() const override { return nullptr; }

private:
    std::shared_ptr<MutableListModel> m_model;
};

// Answers straight from fields that the test sets, with no loading and no main queue, so changes
// show at the next call.
class RowsModel final : public MutableListModel {
public:
    std::optional<FileInfo> folder;
    std::vector<ListModelItem> rows;
    std::int64_t current = -1;
    std::set<std::int64_t> selected;

    std::optional<FileInfo> folderInfo() const override { return folder; }
    std::int64_t count() const override { return std::int64_t(rows.size()); }
    // The checked access makes a wrong row number, including a negative one, throw instead of
    // reading outside the vector.
    ListModelItem item(std::int64_t index) const override { return rows.at(std::size_t(index)); }
    std::int64_t currentIndex() const override { return current; }
    bool isSelected(std::int64_t index) const override { return selected.count(index) > 0; }
};

TEST(PaneListViewDataSourceTest, ReadsThePaneModelUntilThePaneIsGone) {
    TempFolder temp;
    temp.write("f.txt", "f");
    const auto read = [](const std::string& path) {
        // The stat fields are requested because a row needs the mode to tell a folder from a file.
        return localFileSystem()->get(Path::get(path)).readInfo(FileInfoFields::stat);
    };
    auto model = std::make_shared<RowsModel>();
    model->folder = read(temp.path());
    model->rows = {ListModelItem::up(read(std::filesystem::path(temp.path()).parent_path().string())),
                   ListModelItem::file(read(temp / "f.txt"))};
    model->current = 1;
    model->selected = {1};
    auto pane = std::make_shared<ModelPane>(model);
    const PaneListViewDataSource source(pane);

    ASSERT_TRUE(source.folderItem());
    EXPECT_EQ(source.folderItem()->localPath(), temp.path());
    EXPECT_TRUE(source.folderItem()->isLocalFolder());
    EXPECT_EQ(source.count(), 2);
    EXPECT_EQ(source.currentIndex(), 1);
    EXPECT_TRUE(source.isSelected(1));
    EXPECT_FALSE(source.isSelected(0));
    EXPECT_EQ(source.item(1).localPath(), temp / "f.txt");
    EXPECT_EQ(source.item(0).localPath(), std::filesystem::path(temp.path()).parent_path().string());

    // The source is asked again without being rebuilt, which shows that it reads the model at each
    // call and keeps no copy of the folder.
    model->folder.reset();
    EXPECT_FALSE(source.folderItem());

    // This drops the test's only reference to the pane. The model still holds two rows, so the
    // empty answers below come from the pane being gone, and the source cannot have kept it alive.
    pane.reset();
    EXPECT_EQ(source.count(), 0);
    EXPECT_EQ(source.currentIndex(), -1);
    EXPECT_FALSE(source.folderItem());
    EXPECT_FALSE(source.isSelected(1));
    // Asking for a row after that gives an item with nothing in it and does not throw, so a late
    // paint or drag can still ask.
    const ListViewItem gone = source.item(1);
    EXPECT_FALSE(gone.localPath());
    EXPECT_FALSE(gone.fileInfo());
    EXPECT_FALSE(gone.isLocalFile() || gone.isLocalFolder());
}

TEST(ListDragDropTest, DragPathsTakeThePointedCursorAndSelectedFilesInListOrder) {
    ShownFolder folder;
    // The selection is b.txt and c.txt, and the cursor is on a.txt outside it, so each of the
    // three sources of paths can be told apart.
    folder.source.selected = {2, 4};
    folder.source.current = 1;
    const auto paths = [&](std::int64_t row) {
        return listDragDrop::dragPaths(&folder.source, &folder.mode, rowPoint(row));
    };
    const std::string a = folder.shown + "/a.txt", b = folder.shown + "/b.txt", sub = folder.shown + "/sub",
                      c = folder.shown + "/c.txt";
    // Row 4 is both pointed at and selected, yet its path comes once.
    EXPECT_EQ(paths(4), (std::vector<std::string>{a, b, c}));
    // Row 3 is neither selected nor the cursor row; pointing at it adds sub, placed between b.txt
    // and c.txt by row number and not at the end.
    EXPECT_EQ(paths(3), (std::vector<std::string>{a, b, sub, c}));
    // The go-up row is never dragged itself, even from it or as the cursor row.
    EXPECT_EQ(paths(0), (std::vector<std::string>{a, b, c}));
    folder.source.current = 0;
    // With the cursor on the go-up row too, rows 2 and 4 are all that remain.
    EXPECT_EQ(paths(0), (std::vector<std::string>{b, c}));
    // Below the rows, or without a display mode or data source: nothing.
    EXPECT_TRUE(paths(9).empty());
    EXPECT_TRUE(listDragDrop::dragPaths(&folder.source, nullptr, rowPoint(1)).empty());
    EXPECT_TRUE(listDragDrop::dragPaths(nullptr, &folder.mode, rowPoint(1)).empty());

    // Rows of an archive are never dragged.
    const auto archive = TestFileSystem::make();
    archive->addFile("/x.txt", "x");
    FakeDataSource archived;
    archived.items = {test::itemAt(archive->file("/x.txt"))};
    // The row is pointed at and is the cursor row, so only its file system can be the reason that
    // nothing is dragged.
    archived.current = 0;
    FakeDisplayMode archiveMode([&] { return archived.count(); });
    EXPECT_TRUE(listDragDrop::dragPaths(&archived, &archiveMode, rowPoint(0)).empty());
}

TEST(ListDragDropTest, DraggedPathsRoundTripByteExactly) {
    // The third path has bytes that are not UTF-8 as well as characters with a meaning in URLs.
    // Its literal "%41" must not come back as "A", nor may "#" or "?" cut the path short.
    const std::vector<std::string> paths = {"/tmp/plain name.txt", "/tmp/caf\xc3\xa9",
                                            "/tmp/bad\xff\xfe%41#?"};
    const auto data = listDragDrop::mimeDataForPaths(paths);
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    // As text the path that is not UTF-8 would be its look-alike, another file: there is none.
    EXPECT_FALSE(data->formats().contains("text/plain"));
    // These three bytes are U+FFFD in UTF-8, the mark that a lossy decoding leaves in place of
    // bytes it cannot read.
    EXPECT_FALSE(data->text().toUtf8().contains("\xef\xbf\xbd"));
    // With only valid names the text is there: one path per line, unescaped and without a final
    // line break.
    EXPECT_EQ(listDragDrop::mimeDataForPaths({paths[0], paths[1]})->text(),
              QString::fromUtf8("/tmp/plain name.txt\n/tmp/caf\xc3\xa9"));
    EXPECT_EQ(data->data("text/uri-list").split('\n').first().trimmed(), "file:///tmp/plain%20name.txt");
    EXPECT_TRUE(listDragDrop::offersFiles(*data));
    EXPECT_EQ(pathsOf(listDragDrop::draggedFiles(*data)), paths);

    // Our own list alone gives the same.
    QMimeData ours;
    // This is the case of a receiver that gets no URLs: the private list has to be enough to
    // rebuild the same bytes.
    ours.setData(listDragDrop::pathListType, data->data(listDragDrop::pathListType));
    EXPECT_EQ(pathsOf(listDragDrop::draggedFiles(ours)), paths);
    for (const File& file : listDragDrop::draggedFiles(ours))
        EXPECT_EQ(file.fileSystem(), localFileSystem());
}

TEST(ListDragDropTest, DroppedUrlsBecomeLocalFilesOrWebLinks) {
    QMimeData browser;
    browser.setData(
        "text/uri-list",
        "# a comment\r\nfile:///tmp/x%FFy\r\nhttps://example.org/page?q=1\r\nnot a url at all\r\n");
    // URLs win over our list.
    browser.setData(listDragDrop::pathListType, QByteArray("/tmp/ignored", 13));
    // Four lines give two files: the comment and the line that is no URL are passed over, and
    // neither stops the lines after it.
    const auto files = listDragDrop::draggedFiles(browser);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path().rawValue(), "/tmp/x\xffy");
    EXPECT_EQ(files[0].fileSystem(), localFileSystem());
    // A web address has no file of its own, so it turns into a link document with a fixed name in
    // the URL file system, and the address goes into its contents.
    EXPECT_EQ(files[1].path().rawValue(), "/link.webloc");
    EXPECT_EQ(files[1].fileSystem(), URLFileSystem::shared());
    EXPECT_NE(
        URLFileSystem::itemDocument(QUrl("https://example.org/page?q=1")).find("https://example.org/page"),
        std::string::npos);

    QMimeData firefox;
    // This format holds UTF-16 text with the address on the first line and the title on the
    // second, so the byte count is twice the number of code units and the two lines make one link.
    const QString moz = QStringLiteral("https://example.org/a\nExample title");
    firefox.setData("text/x-moz-url",
                    QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * qsizetype(2)));
    EXPECT_TRUE(listDragDrop::offersFiles(firefox));
    const auto links = listDragDrop::draggedFiles(firefox);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].fileSystem(), URLFileSystem::shared());

    QMimeData text;
    // Text that merely looks like a path is not taken as a file.
    text.setText("/tmp/a");
    EXPECT_FALSE(listDragDrop::offersFiles(text));
    EXPECT_TRUE(listDragDrop::draggedFiles(text).empty());

    QMimeData relative;
    // Each entry ends with a zero byte, so the length is passed explicitly: 8 + 1 for the first
    // and 7 + 1 for the second make 17. The relative entry is dropped because it names no definite
    // file, and the one after it is still read.
    relative.setData(listDragDrop::pathListType, QByteArray("relative\0/tmp/ok\0", 17));
    EXPECT_EQ(pathsOf(listDragDrop::draggedFiles(relative)), (std::vector<std::string>{"/tmp/ok"}));
}

TEST(ListDragDropTest, DropTargetIsTheFolderRowElseTheShownFolder) {
    ShownFolder folder;
    // A missing target becomes the word "none", so a failed comparison prints something readable.
    const auto target = [&](std::optional<QPointF> point) {
        const auto file = listDragDrop::dropTarget(&folder.source, &folder.mode, point);
        return file ? file->path().rawValue() : std::string("none");
    };
    EXPECT_EQ(target(rowPoint(1)), folder.shown);       // a file row
    EXPECT_EQ(target(rowPoint(0)), folder.temp.path()); // the go-up row: the parent
    EXPECT_EQ(target(rowPoint(3)), folder.shown + "/sub");
    EXPECT_EQ(target(rowPoint(20)), folder.shown); // below the rows
    EXPECT_EQ(target(std::nullopt), folder.shown);
    // A point that cannot be mapped to a row gives no target at all, unlike no point, which means
    // the shown folder.
    EXPECT_EQ(listDragDrop::dropTarget(&folder.source, nullptr, rowPoint(3)), std::nullopt);
    EXPECT_TRUE(listDragDrop::canAcceptDrop(&folder.source));

    // A pane that shows an archive has no target and accepts nothing.
    const auto archive = TestFileSystem::make();
    archive->addFolder("/inner");
    FakeDataSource archived;
    archived.folder = test::itemAt(archive->file("/inner"), true);
    // The only row is itself a folder, so a refusal here covers both the row and the shown folder.
    archived.items = {test::itemAt(archive->file("/inner"))};
    FakeDisplayMode mode([&] { return archived.count(); });
    EXPECT_FALSE(listDragDrop::canAcceptDrop(&archived));
    EXPECT_FALSE(listDragDrop::dropTarget(&archived, &mode, rowPoint(0)));
    EXPECT_FALSE(listDragDrop::canAcceptDrop(nullptr));

    // Nor does a flattened view's own folder: what lands underneath it the view never shows.
    const File listed = localFileSystem()->get(Path::get(folder.shown + "/a.txt"));
    // The view lists one file, but its root stands for the real folder, so it looks like a local
    // folder to a check of the path alone.
    const auto view = std::make_shared<FlattenFileSystem>(localFileSystem()->get(Path::get(folder.shown)),
                                                          std::vector{listed});
    FakeDataSource flattened;
    flattened.folder = test::itemAt(view->root(), true);
    flattened.items = {test::itemAt(listed)};
    FakeDisplayMode flatMode([&] { return flattened.count(); });
    ASSERT_TRUE(flattened.folder->isLocalFolder()) << "a folder on the local disk underneath";
    // The row is a plain file, so the drop would fall back to the shown folder, and that is the
    // one refused.
    EXPECT_FALSE(listDragDrop::dropTarget(&flattened, &flatMode, rowPoint(0)));
    EXPECT_FALSE(listDragDrop::dropTarget(&flattened, &flatMode, std::nullopt));
}

TEST(ListDragDropTest, FilesAlreadyInPlaceAreLeftOutAndADropIntoItselfIsRefused) {
    // The test creates none of these paths; the expected results follow from the paths and their
    // file systems.
    const auto file = [](const char* path) { return localFileSystem()->get(Path::get(path)); };
    const File target = file("/data/dest");
    struct Case {
        const char* what;
        std::vector<File> files;
        std::vector<std::string> expected;
    };
    // Two different rules end in an empty list. A file already in place is taken out alone and the
    // rest go on, while a folder that contains the target refuses the whole drop, so "/data/a" is
    // gone too. Being in place means lying directly in the target: "/data/dest/x" is,
    // "/data/dest/sub/y" is not and can move up.
    const std::vector<Case> cases = {
        {"elsewhere", {file("/data/a"), file("/other/b")}, {"/data/a", "/other/b"}},
        {"the target itself", {file("/data/dest"), file("/data/a")}, {"/data/a"}},
        {"only the target", {file("/data/dest")}, {}},
        {"already in the target", {file("/data/dest/x"), file("/data/a")}, {"/data/a"}},
        {"deeper in the target", {file("/data/dest/sub/y")}, {"/data/dest/sub/y"}},
        {"a folder the target lies in", {file("/data/a"), file("/data")}, {}},
        {"the same path on another file system",
         {URLFileSystem::shared()->file(QUrl("https://example.org"), Path::get("/data/dest/x"))},
         {"/data/dest/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pathsOf(listDragDrop::filesToDrop(c.files, target)), c.expected);
    }
}

TEST(ListDragDropTest, OperationFromTheSourceMask) {
    using listDragDrop::dragOperation;
    using listDragDrop::effectiveMask;
    // Move wins whenever the source offers it, then copy. A link is never made, so a source that
    // offers only that gets no operation.
    EXPECT_EQ(dragOperation(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::MoveAction);
    EXPECT_EQ(dragOperation(Qt::CopyAction | Qt::LinkAction), Qt::CopyAction);
    EXPECT_EQ(dragOperation(Qt::LinkAction), Qt::IgnoreAction);
    // Control narrows the mask to copy, from which dragOperation can then choose nothing else.
    // Shift changes nothing, as move is preferred anyway.
    EXPECT_EQ(effectiveMask(Qt::CopyAction | Qt::MoveAction, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(effectiveMask(Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier),
              Qt::CopyAction | Qt::MoveAction);
}

TEST(PrepareDragDropTaskTest, MovesOnOneDeviceAndCopiesAcrossFileSystems) {
    TempFolder temp;
    temp.write("a", "a");
    // Writing this file is what creates the dest folder.
    temp.write("dest/keep", "");
    const File a = localFileSystem()->get(Path::get(temp / "a"));
    const File dest = localFileSystem()->get(Path::get(temp / "dest"));
    const File link = URLFileSystem::shared()->file(QUrl("https://example.org"), Path::get("/link.webloc"));

    TestAsyncTaskContext context;
    PrepareDragDropTask task;
    // Title and progress are set here, before any run, and the same prepared context then serves
    // every case.
    task.prepare(context);
    EXPECT_EQ(context.title(), "Prepare Drag&Drop");
    EXPECT_EQ(context.progress().kind(), AsyncTaskProgress::Kind::indeterminate);

    struct Case {
        const char* what;
        std::vector<File> sources;
        CopyMode expected;
    };
    // Move needs every source to be on the target's device. No sources means nothing speaks
    // against it, while a single web link turns the whole drop, including the local file, into a
    // copy.
    const std::vector<Case> cases = {
        {"same device", {a}, CopyMode::move},
        {"nothing", {}, CopyMode::move},
        {"a web link", {a, link}, CopyMode::copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrepareDragDropTask::DropState state{c.sources, dest};
        const auto result = task.run(context, state);
        const auto* success = result.template as<AsyncTaskResult<PrepareDragDropTask>::Success>();
        ASSERT_TRUE(success);
        EXPECT_EQ(success->result, c.expected);
    }

    // Information without the node fields (nothing there to stat) copies.
    PrepareDragDropTask::DropState unknown{{a}, localFileSystem()->get(Path::get(temp / "gone"))};
    // A missing target is no error here: with no device to compare, the task succeeds with the
    // choice that leaves the sources in place. A target that exists but cannot be read is another
    // matter, as the next test shows.
    const auto result = task.run(context, unknown);
    ASSERT_TRUE(result.template as<AsyncTaskResult<PrepareDragDropTask>::Success>());
    EXPECT_EQ(result.template as<AsyncTaskResult<PrepareDragDropTask>::Success>()->result, CopyMode::copy);
}

TEST(PrepareDragDropTaskTest, UnreadableTargetOrSourceAsksToAbortOrRetry) {
    const auto disk = TestFileSystem::make();
    disk->addFile("/a", "a");
    disk->addFile("/locked/b", "b");
    disk->addFolder("/dest");
    // The failures are planted on reading the information, so the result does not depend on which
    // user runs the tests. The first case meets only the folder and the second only the file,
    // since its target is readable.
    disk->failOn(TestOperation::readInfo, Path::get("/locked"), TovraError::posix(EACCES), {});
    disk->failOn(TestOperation::readInfo, Path::get("/locked/b"), TovraError::posix(EACCES), {});
    const File a = disk->file("/a");
    struct Case {
        const char* what;
        PrepareDragDropTask::DropState state;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"target", {{a}, disk->file("/locked")}, "Can't access target \"locked\""},
        {"source", {{a, disk->file("/locked/b")}, disk->file("/dest")}, "Can't access source \"b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestAsyncTaskContext context;
        // The task takes a state it may change, so it works on a copy and the case keeps the
        // values to compare with.
        auto state = c.state;
        const auto result = PrepareDragDropTask().run(context, state);
        const auto* error = result.template as<AsyncTaskResult<PrepareDragDropTask>::Error>();
        ASSERT_TRUE(error);
        // The result carries a general error pointer; the cast shows that it is the kind which can
        // hand back a state to retry with.
        const auto alert = std::dynamic_pointer_cast<AbortRetryTaskError<PrepareDragDropTask>>(error->error);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, c.message);
        // The message says it all in the alert, and the cause stays available in error.
        EXPECT_FALSE(alert->description);
        EXPECT_FALSE(alert->path);
        EXPECT_TRUE(alert->error);
        EXPECT_EQ(alert->alert().buttons,
                  (std::vector<TaskErrorButton>{taskErrors::abortButton(), taskErrors::retryButton()}));
        // Aborting yields no state to go on with, while retrying yields the same sources and
        // target, so that the task can start over from the beginning.
        EXPECT_FALSE(alert->onAbort());
        EXPECT_EQ(pathsOf(alert->onRetry().sources), pathsOf(c.state.sources));
        EXPECT_EQ(alert->onRetry().target, c.state.target);
    }
}

} // namespace
} // namespace tovra
