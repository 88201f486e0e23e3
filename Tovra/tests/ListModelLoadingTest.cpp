/*
 * Checks how a list model loads a folder, reports failures, reloads and follows changes on disk.
 * LocalModel works on real files in a temporary folder, and ModelFixture on an in-memory file
 * system where failures can be planted. Loading runs in the background and ends on the main queue,
 * so tests start a load, let the queue run until the model is no longer busy, and only then read
 * rows or the handler's call log. A watcher starts separately from the listing, so tests that
 * change files wait for isWatching() as well.
 */
#include "ListModelTestSupport.h"
#include "Platform/FileEvents/FileEvents.h"
#include "Platform/tests/WaitLimit.h"
#include "TempFolder.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"
#include "TovraApi/FileModel/ResolvedFilePointer.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {
namespace {

using test::ModelFixture;
using test::RecordingCapture;
using test::RecordingHandler;
using test::TempFolder;
using test::TestOperation;
using Calls = std::vector<std::string>;
using namespace std::chrono_literals;

// A pointer whose file can no longer be found.
class LostPointer final : public FilePointer {
public:
    bool isLocal() const override { return true; }
    // The path is still known although the file is not, and it is what the model reports as its
    // folder after the failed load.
    Path path() const override { return Path::get("/gone/away"); }
    std::optional<SerializedFilePointer> serialize() const override { return std::nullopt; }
    std::optional<File> deserialize() const override { return std::nullopt; }
};

// Following links asks the framework's local file system (for alias files): the real one here.
using test::installLocalFileSystem;

// A model over the local file system, with its own source of file events.
struct LocalModel {
    TempFolder tmp;
    // The file system keeps a pointer to these events, so they are declared before it and
    // destroyed after it. Being private to this model, they also make watchCount() exact.
    platform::FileEvents events;
    std::shared_ptr<LocalFileSystemImpl> fs;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<MutableListModelImpl> model;

    explicit LocalModel(bool useFileWatcher = false) {
        installLocalFileSystem();
        LocalFileSystemImpl::Options options;
        options.events = &events;
        fs = std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), options);
        MutableListModelImpl::Options modelOptions;
        // The capture writes into the handler's own log, so the tests see captures and handler
        // calls in one sequence.
        modelOptions.preservedStates = std::make_shared<RecordingCapture>(handler->calls);
        model = std::make_shared<MutableListModelImpl>(handler, std::move(modelOptions));
        auto config = model->configuration();
        config.useFileWatcher = useFileWatcher;
        model->setConfiguration(config);
    }
    ~LocalModel() {
        // Releasing the model before draining lets callbacks already queued run while the events,
        // the file system and the handler still exist.
        model.reset();
        platform::MainQueue::shared().drain();
    }
    File file(const std::string& name) { return fs->get(Path::get(tmp / name)); }
    bool settle() {
        return platform::MainQueue::shared().runUntil([this] { return !model->isBusy(); },
                                                      platform::test::waitLimit);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> names;
        for (std::int64_t i = 0; i < model->count(); ++i) {
            const auto item = model->item(i);
            names.push_back(item.isUp() ? ".." : item.info().path().name());
        }
        return names;
    }
    std::string currentName() const {
        const auto item = model->currentItem();
        return !item ? "(none)" : item->isUp() ? ".." : item->info().path().name();
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> found;
        for (const auto& call : handler->calls) {
            // Matches only at the start of the line, so lines that begin with "unreadable" or
            // "incomplete" are not counted as errors.
            if (call.rfind("error ", 0) == 0)
                found.push_back(call);
        }
        return found;
    }
};

TEST(FolderLoading, LocalLocations) {
    struct Case {
        const char* what;
        // A function and not a pointer, because the temporary path is known only once the loop has
        // made the model for the case.
        std::function<std::shared_ptr<FilePointer>(LocalModel&)> pointer;
        std::string folder; // relative to the temporary folder
        Calls rows;
        std::string current;
        Calls errors = {};
    } const cases[] = {
        {"a folder",
         [](LocalModel& m) { return std::make_shared<ResolvedFilePointer>(m.file("d")); },
         "d",
         {"..", "sub", "f1", "f2"},
         "sub"},
        {"a file lists its folder with the cursor on it",
         [](LocalModel& m) { return std::make_shared<ResolvedFilePointer>(m.file("d/f2")); },
         "d",
         {"..", "sub", "f1", "f2"},
         "f2"},
        {"a deleted folder lists its parent",
         [](LocalModel& m) { return std::make_shared<ResolvedFilePointer>(m.file("d/gone/deeper")); },
         "d",
         {"..", "sub", "f1", "f2"},
         "sub"},
        {"a link to a folder lists under the link's path",
         [](LocalModel& m) { return std::make_shared<ResolvedFilePointer>(m.file("toD")); },
         "toD",
         {"..", "sub", "f1", "f2"},
         "sub"},
        {"a link to a file is refused",
         [](LocalModel& m) { return std::make_shared<ResolvedFilePointer>(m.file("toF")); },
         "toF",
         {},
         "(none)",
         {"error Not a directory"}},
        {"a pointer that cannot be resolved",
         [](LocalModel&) { return std::make_shared<LostPointer>(); },
         "/gone/away",
         {},
         "(none)",
         {"error Not a directory"}},
    };
    for (const auto& c : cases) {
        LocalModel m;
        // The files are written in reverse order, so the expected f1, f2 cannot come from the
        // order of creation.
        m.tmp.write("d/f2", "22");
        m.tmp.write("d/f1", "1");
        std::filesystem::create_directories(m.tmp / "d/sub");
        ASSERT_EQ(::symlink((m.tmp / "d").c_str(), (m.tmp / "toD").c_str()), 0);
        ASSERT_EQ(::symlink((m.tmp / "d/f1").c_str(), (m.tmp / "toF").c_str()), 0);
        m.model->load(c.pointer(m));
        ASSERT_TRUE(m.settle()) << c.what;
        // A leading slash marks a path that is used as it is, for the pointer that leads nowhere.
        const auto expectedFolder = c.folder[0] == '/' ? c.folder : m.tmp / c.folder;
        // The folder is set even when the load was refused: a model that showed nothing before
        // takes the requested location, with no rows and no cursor.
        EXPECT_EQ(m.model->folder()->path().rawValue(), expectedFolder) << c.what;
        EXPECT_EQ(m.rows(), c.rows) << c.what;
        EXPECT_EQ(m.currentName(), c.current) << c.what;
        EXPECT_EQ(m.errors(), c.errors) << c.what;
    }
}

TEST(FolderLoading, NoGoUpRowAtTheRoot) {
    LocalModel m;
    m.model->load(m.fs->get(Path::root()));
    ASSERT_TRUE(m.settle());
    // The row is read next, so an empty list has to stop the test here.
    ASSERT_GT(m.model->count(), 0);
    EXPECT_FALSE(m.model->item(0).isUp());
}

TEST(FolderLoading, TheRootOfAnArchiveGoesUpToTheArchivesFolder) {
    ModelFixture f;
    f.fs->addFile("/home/a.zip");
    f.fs->addFile("/home/other");
    auto archive = test::TestFileSystem::make();
    archive->addFile("/inside");
    // This links the two file systems: the archive's root has no parent of its own, so going up
    // continues from the zip file, and leads to the folder that holds it, "/home", not to the zip
    // itself.
    archive->setParent(f.fs->file("/home/a.zip"));
    f.model->load(archive->file("/"));
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.model->count(), 2);
    EXPECT_TRUE(f.model->item(0).isUp());
    EXPECT_EQ(f.model->item(0).info().path(), Path::get("/home"));
    EXPECT_EQ(f.model->item(1).info().path().name(), "inside");
}

TEST(FolderLoading, AnErrorWhileListingShowsNothingPartial) {
    struct Case {
        const char* what;
        TestOperation operation;
        std::optional<Path> path;
        // The number of calls that still succeed. With 2, the third call to next() fails; with 0,
        // the first read of "/d/c" does.
        int after;
    } const cases[] = {
        {"the listing fails after two entries", TestOperation::iteratorNext, Path::get("/d"), 2},
        {"reading one entry fails", TestOperation::readInfo, Path::get("/d/c"), 0},
    };
    for (const auto& c : cases) {
        ModelFixture f;
        // Four entries with the failure at the third: a and b could have been read by then, so a
        // count of 0 proves that they were discarded.
        for (const auto* name : {"a", "b", "c", "d"})
            f.fs->addFile(std::string("/d/") + name);
        f.fs->failOn(c.operation, c.path, TovraError::posix(EIO), {.after = c.after});
        f.loadAndSettle("/d");
        EXPECT_EQ(f.model->folder()->path(), Path::get("/d")) << c.what;
        EXPECT_EQ(f.model->count(), 0) << c.what;
        // Shown empty, and said to be unreadable for as long as it is shown.
        EXPECT_EQ(f.handler->calls,
                  (Calls{"loading d", "loading d done", "error Input/output error",
                         "unreadable Input/output error", "changed 111", "applied /d new 0"}))
            << c.what;
        // The iterator has to be released on the failing path too, or an open directory would stay
        // behind.
        EXPECT_EQ(f.fs->liveIteratorCount(), 0) << c.what;
        // A slow disk would freeze the window if the file system were asked on the main thread.
        EXPECT_EQ(f.mainThreadCalls, 0) << c.what;
        // Still usable.
        f.fs->clearFailures();
        f.model->refresh(true);
        ASSERT_TRUE(f.settle());
        // Four files and the go-up row: the failed load left nothing behind that blocks the next
        // one.
        EXPECT_EQ(f.model->count(), 5) << c.what;
    }
}

TEST(FolderLoading, AFolderThatCannotBeReadIsNotShownAsAnEmptyOne) {
    // A folder of mode 0000 as an ordinary user: listing it fails with EACCES (also where tests run as root).
    ModelFixture f;
    f.fs->addFile("/home/notes.txt");
    f.fs->addFile("/home/locked/secret.txt");
    // Only listing the folder fails. Its own information can still be read, so it keeps its row in
    // "/home".
    f.fs->failOn(TestOperation::getChildren, "/home/locked", TovraError::posix(EACCES));
    f.loadAndSettle("/home");
    ASSERT_EQ(f.rows(), (Calls{"..", "locked", "notes.txt"}));
    // Row 2 is not where a fresh load would put the cursor, so a reload of "/home" would be
    // noticed.
    f.model->setCurrentIndex(2);
    f.takeCalls();

    f.loadAndSettle("/home/locked");
    // The pane stays on the folder it showed, rows and cursor as they were, and says why.
    EXPECT_EQ(f.model->folder()->path(), Path::get("/home"));
    EXPECT_EQ(f.rows(), (Calls{"..", "locked", "notes.txt"}));
    EXPECT_EQ(f.model->currentIndex(), 2);
    // There is no "changed" or "applied" entry, which means the old list was never replaced, and
    // the error names the folder that was refused because the pane shows another one.
    EXPECT_EQ(f.takeCalls(),
              (Calls{"loading locked", "loading locked done", "error \"locked\": Permission denied"}));

    // Readable again, the same load goes in.
    f.fs->clearFailures();
    f.loadAndSettle("/home/locked");
    EXPECT_EQ(f.model->folder()->path(), Path::get("/home/locked"));
    EXPECT_EQ(f.rows(), (Calls{"..", "secret.txt"}));

    // Where the pane showed nothing yet (a new tab, a restored one, a folder another start asked for): the
    // folder is shown empty and said to be unreadable.
    ModelFixture fresh;
    fresh.fs->addFile("/home/locked/secret.txt");
    fresh.fs->failOn(TestOperation::getChildren, "/home/locked", TovraError::posix(EACCES));
    fresh.loadAndSettle("/home/locked");
    const Calls calls = fresh.takeCalls();
    // Only this entry is looked up, as the order of the calls around it is checked by the test
    // before.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "unreadable Permission denied"), calls.end());
    EXPECT_EQ(fresh.model->count(), 0);
}

// A folder /d listing a, b and c whose listing ended before the folder's end, as a damaged archive's does.
class IncompleteListingFileSystem final : public ReadOnlyFileSystem {
public:
    // Ends like any complete iterator, with an empty result and no exception. That the listing is
    // partial comes out only through incompleteness(), so a loader has to ask for it.
    class Listing final : public FileIterator {
    public:
        explicit Listing(std::vector<File> files) : m_files(std::move(files)) {}
        std::optional<File> next() override {
            if (m_index >= m_files.size())
                return std::nullopt;
            return m_files[m_index++];
        }
        std::optional<TovraError> incompleteness() const override {
            auto error = TovraError::posix(EIO);
            // The description replaces the general text of the error code, and the tests below
            // look for exactly this wording.
            error.setDescription("\"d.tar\" is damaged: truncated input");
            return error;
        }
        void dispose() override {}

    private:
        std::vector<File> m_files;
        std::size_t m_index = 0;
    };

    std::string name() override { return "Incomplete"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData&) override {
        std::vector<File> files;
        for (const char* name : {"a", "b", "c"})
            files.push_back(get(path.appendingComponent(name)));
        return std::make_shared<Listing>(std::move(files));
    }
    std::shared_ptr<RecursiveFileIterator> walk(const Path&, const FileData&) override {
        return EmptyRecursiveFileIterator();
    }
    bool exists(const Path&, const FileData&) override { return true; }
    std::unique_ptr<FileInputStream> openInputStream(const Path&, const FileData&) override {
        throw POSIXErrors::of<EISDIR>();
    }
    FileInfo readInfo(const Path& path, const FileData&, FileInfoFields) override {
        FileInfo info(get(path));
        // The mode must be marked as read; an entry without status fields counts as vanished and
        // would be left out of the list.
        info.fields.insert(FileInfoFields::mode);
        // The depth decides: "/" and "/d" have fewer than two components and are folders, "/d/a"
        // has two and is a file.
        info.mode = path.nonRootComponents().size() < 2 ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        return info;
    }

private:
    MutableDisposableContainer m_disposable;
};

TEST(FolderLoading, AListingThatEndedEarlyShowsItsEntriesAndSaysItIsIncomplete) {
    ModelFixture f;
    const auto fs = std::make_shared<IncompleteListingFileSystem>();
    f.model->load(fs->get(Path::get("/d")));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.model->folder()->path(), Path::get("/d"));
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < f.model->count(); ++i)
        if (const auto item = f.model->item(i); !item.isUp())
            names.push_back(item.info().path().name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // Exactly one, since a message repeated for each entry or each stage of the load would bother
    // the user.
    EXPECT_EQ(std::count(f.handler->calls.begin(), f.handler->calls.end(),
                         "incomplete \"d.tar\" is damaged: truncated input"),
              1);
    // A refresh says it again.
    f.handler->calls.clear();
    f.model->refresh(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(std::count(f.handler->calls.begin(), f.handler->calls.end(),
                         "incomplete \"d.tar\" is damaged: truncated input"),
              1);
}

// The listing names an entry that is gone before its status is read: the local file system then
// gives it without status fields, and it is not shown as an empty row.
TEST(FolderLoading, AVanishedEntryIsLeftOut) {
    TempFolder tmp;
    tmp.write("d/a", "");
    auto calls = std::make_shared<LocalSystemCalls>();
    // Slips one invented entry in front of the real ones. The flag is shared, so copies of the
    // function agree on whether it was given out, and it is given out once, at the first call for
    // any folder.
    calls->readdir = [ghost = std::make_shared<bool>(false)](DIR* stream) -> dirent* {
        // Static because the caller reads the entry after this function has returned.
        static dirent vanished = [] {
            dirent entry{};
            std::strcpy(entry.d_name, "vanished");
            return entry;
        }();
        if (!*ghost) {
            *ghost = true;
            return &vanished;
        }
        return ::readdir(stream);
    };
    LocalFileSystemImpl::Options options;
    options.calls = calls;
    const auto fs = std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), options);
    const auto handler = std::make_shared<RecordingHandler>();
    MutableListModelImpl model(handler);
    model.load(fs->get(Path::get(tmp / "d")));
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return !model.isBusy(); }, platform::test::waitLimit));
    // The go-up row and a. No file named "vanished" exists, so reading its status fails between
    // listing and display, just as after a deletion.
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.item(1).info().path().name(), "a");
}

TEST(FolderLoading, TheNameOfASupersededLoadCarriesOver) {
    ModelFixture f;
    f.fs->addFile("/d/a");
    f.fs->addFile("/d/b");
    ListModelLoader loader;
    std::vector<std::string> outcomes;
    auto handler = [&](std::string which) {
        // The label is copied because the parameter is gone by the time the outcome arrives; the
        // vector is shared and outlives the loader's work.
        return [&, which](FolderLoadingTask::Outcome outcome) {
            const auto* data = std::get_if<ModelData>(&outcome);
            // A dash stands for an outcome without data as well as for data without a name.
            outcomes.push_back(which + " " + (data && data->nameToSelect ? *data->nameToSelect : "-"));
        };
    };
    loader.load(std::make_shared<FolderLoadingTask>(
        FolderLoadingTask{std::make_shared<ResolvedFilePointer>(f.fs->file("/d")), "b", handler("first")}));
    // This follows at once, before the main queue has run, so the first load cannot have delivered
    // anything. It asks for no name itself.
    loader.load(std::make_shared<FolderLoadingTask>(FolderLoadingTask{
        std::make_shared<ResolvedFilePointer>(f.fs->file("/d")), std::nullopt, handler("second")}));
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return !loader.hasActiveTask(); },
                                                       platform::test::waitLimit));
    // The condition is never true, so this only lets time pass, in which a late outcome of the
    // first load would show up.
    platform::MainQueue::shared().runUntil([] { return false; }, 300ms);
    // One outcome, from the second load but with the name the first one asked for. Otherwise a
    // quick refresh after a request to select b would lose that request.
    EXPECT_EQ(outcomes, (Calls{"second b"}));
}

// --- Watcher-driven reload ---

struct WatchedFolder : testing::Test {
    LocalModel m{true};

    // Waiting for the watcher matters: a test that changed a file before it runs could wait in
    // vain for a refresh.
    void SetUp() override {
        m.tmp.write("d/a", "");
        m.tmp.write("d/b", "");
        m.tmp.write("d/c", "");
        m.model->load(m.file("d"));
        ASSERT_TRUE(m.settle());
        ASSERT_TRUE(platform::MainQueue::shared().runUntil([this] { return m.model->isWatching(); },
                                                           platform::test::waitLimit));
        // Row 2 is b, after the go-up row and a. The log is cleared next, so that it holds only
        // what the changes cause.
        m.model->setCurrentIndex(2);
        m.handler->calls.clear();
    }
    // Waits for a refresh that applies a list with these rows.
    bool refreshedTo(const Calls& rows) {
        // Waits for the final rows and not for a number of refreshes, because one change on disk
        // may be reported in several events.
        return platform::MainQueue::shared().runUntil([&] { return !m.model->isBusy() && m.rows() == rows; },
                                                      platform::test::waitLimit);
    }
};

TEST_F(WatchedFolder, ChangesInTheFolderRefreshIt) {
    // The name sorts before the others and pushes b from row 2 to row 3, so a cursor kept by row
    // number would end up on a.
    m.tmp.write("d/0new", "");
    ASSERT_TRUE(refreshedTo({"..", "0new", "a", "b", "c"}));
    EXPECT_EQ(m.currentName(), "b") << "the cursor stays on its file";
    EXPECT_NE(std::find(m.handler->calls.begin(), m.handler->calls.end(), "capture full"),
              m.handler->calls.end());

    ASSERT_EQ(::unlink((m.tmp / "d/a").c_str()), 0);
    ASSERT_TRUE(refreshedTo({"..", "0new", "b", "c"}));

    // A rename is a removal and an addition in one: c goes, z comes, and the cursor on b must
    // survive both.
    std::filesystem::rename(m.tmp / "d/c", m.tmp / "d/z");
    ASSERT_TRUE(refreshedTo({"..", "0new", "b", "z"}));
    EXPECT_EQ(m.currentName(), "b");
}

TEST_F(WatchedFolder, DeletingTheFolderListsItsParent) {
    std::filesystem::remove_all(m.tmp / "d");
    // The wait is on the location, as the deletion passes through states in which the model is
    // idle but has not moved on yet.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil(
        [&] { return !m.model->isBusy() && m.model->folder()->path() == Path::get(m.tmp.path()); },
        platform::test::waitLimit));
    EXPECT_TRUE(m.errors().empty());
    // The handlers hear of a new location: the window title and the tab follow the pane to the parent.
    const auto applied = std::find_if(m.handler->calls.begin(), m.handler->calls.end(),
                                      [](const std::string& call) { return call.starts_with("applied "); });
    ASSERT_NE(applied, m.handler->calls.end());
    // The word "new" marks a change of location; without it the handlers would take this for a
    // refresh of the same folder.
    EXPECT_TRUE(applied->starts_with("applied " + m.tmp.path() + " new ")) << *applied;
    // The parent's watcher starts on the global queue with this test's file events: let it finish.
    EXPECT_TRUE(platform::MainQueue::shared().runUntil([&] { return m.model->isWatching(); },
                                                       platform::test::waitLimit));
}

TEST_F(WatchedFolder, ARefreshWithoutForceDoesNothing) {
    // The watcher keeps the list current, so a request without force has nothing to do and does
    // not even make the model busy.
    m.model->refresh(false);
    EXPECT_TRUE(m.handler->calls.empty());
    EXPECT_FALSE(m.model->isBusy());
}

TEST_F(WatchedFolder, ReleasingTheModelStopsTheWatcher) {
    EXPECT_EQ(m.events.watchCount(), 1u);
    // The fixture resets the model again at its end, which does nothing to an empty pointer.
    m.model.reset();
    EXPECT_EQ(m.events.watchCount(), 0u);
    m.tmp.write("d/late", "");
    // An event that should not come cannot be waited for, so the test gives it a fixed time to
    // appear.
    platform::MainQueue::shared().runUntil([] { return false; }, 500ms);
    EXPECT_TRUE(m.handler->calls.empty());
}

TEST_F(WatchedFolder, AFolderReplacedAtItsPathIsFollowed) {
    struct Case {
        const char* what;
        std::function<void(TempFolder&)> replace;
    } const cases[] = {
        {"deleted and made again",
         [](TempFolder& tmp) {
             std::filesystem::remove_all(tmp / "d");
             std::filesystem::create_directory(tmp / "d");
         }},
        {"moved away and another moved in",
         [](TempFolder& tmp) {
             // The replacement is prepared beforehand, so the path is missing only for the moment
             // between the two renames.
             std::filesystem::create_directory(tmp / "other");
             std::filesystem::rename(tmp / "d", tmp / "away");
             std::filesystem::rename(tmp / "other", tmp / "d");
         }},
    };
    // The cases share one model, so each has to leave d empty and watched for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m.tmp / "away");
        c.replace(m.tmp);
        // The empty folder is listed and watched (the lost watcher is gone before the re-list).
        ASSERT_TRUE(platform::MainQueue::shared().runUntil(
            [&] {
                // The path is part of the condition because a missing folder can send the model to
                // its parent, as the deletion test shows.
                return !m.model->isBusy() && m.rows() == Calls{".."} && m.model->isWatching() &&
                       m.model->folder()->path() == Path::get(m.tmp / "d");
            },
            platform::test::waitLimit));
        // The rows alone do not prove that the new folder is watched; a file that appears without
        // any request does.
        m.tmp.write("d/late", "");
        ASSERT_TRUE(refreshedTo({"..", "late"}));
        // What happens to the folder moved away is no longer this pane's.
        if (std::filesystem::exists(m.tmp / "away")) {
            m.tmp.write("away/elsewhere", "");
            // The folder moved away still exists and changes here. If its old watcher were alive,
            // or its events were matched by path, the rows could change within this time.
            platform::MainQueue::shared().runUntil([] { return false; }, 500ms);
            EXPECT_EQ(m.rows(), (Calls{"..", "late"}));
        }
        std::filesystem::remove(m.tmp / "d/late");
        ASSERT_TRUE(refreshedTo({".."}));
    }
}

TEST(UnwatchedFolder, HasNoWatcherAndRefreshesOnRequest) {
    LocalModel m(false);
    m.tmp.write("d/a", "");
    m.model->load(m.file("d"));
    ASSERT_TRUE(m.settle());
    // Gives a watcher that was wrongly started the time to show up before the checks.
    platform::MainQueue::shared().runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(m.model->isWatching());
    EXPECT_EQ(m.events.watchCount(), 0u);
    m.tmp.write("d/b", "");
    m.handler->calls.clear();
    // The same call that does nothing in a watched folder lists here, because no watcher would
    // tell the model about d/b.
    m.model->refresh(false);
    ASSERT_TRUE(m.settle());
    EXPECT_EQ(m.rows(), (Calls{"..", "a", "b"}));
    EXPECT_NE(std::find(m.handler->calls.begin(), m.handler->calls.end(), "capture full"),
              m.handler->calls.end());
}

} // namespace
} // namespace tovra

namespace tovra {
namespace {

TEST(WatchedFolderOnATestFileSystem, AWatchThatFailedIsTriedAgainAtTheNextRefresh) {
    test::ModelFixture f;
    f.fs->addFile("/d/a");
    auto config = f.model->configuration();
    config.useFileWatcher = true;
    // Set before the load, so the load itself makes the first attempt to watch.
    f.model->setConfiguration(config);
    f.fs->failOn(TestOperation::watch, Path::get("/d"), GenericErrors::unsupported(),
                 {.after = 0, .times = 1});
    f.loadAndSettle("/d");
    // First the attempt has to happen, and then a short wait lets its failure reach the model;
    // only after that does the next check mean anything.
    platform::MainQueue::shared().runUntil([&] { return f.fs->callCount(TestOperation::watch) == 1; },
                                           platform::test::waitLimit);
    platform::MainQueue::shared().runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(f.model->isWatching());
    // No force is needed: without a working watcher the model lists again, and it uses the
    // occasion to start watching. The planted failure applies once, so this attempt succeeds.
    f.model->refresh(false);
    ASSERT_TRUE(f.settle());
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return f.model->isWatching(); },
                                                       platform::test::waitLimit));
    f.fs->addFile("/d/b");
    // Three rows are the go-up row, a and b. Nobody asks for this refresh, so it shows that the
    // second watcher delivers.
    ASSERT_TRUE(platform::MainQueue::shared().runUntil(
        [&] { return !f.model->isBusy() && f.model->count() == 3; }, platform::test::waitLimit));
    EXPECT_EQ(f.mainThreadCalls, 0);
}

TEST(WatchedFolderOnATestFileSystem, AFolderWhoseWatchWasLostIsListedByARefreshWithoutForce) {
    test::ModelFixture f;
    f.fs->addFile("/d/a");
    auto config = f.model->configuration();
    config.useFileWatcher = true;
    f.model->setConfiguration(config);
    f.loadAndSettle("/d");
    ASSERT_TRUE(platform::MainQueue::shared().runUntil([&] { return f.model->isWatching(); },
                                                       platform::test::waitLimit));
    // The folder's watch is lost and watching it anew fails.
    f.fs->failOn(TestOperation::watch, Path::get("/d"), GenericErrors::unsupported(),
                 {.after = 0, .times = 1});
    // The lost watch makes the model try once more. The first attempt was the one at loading, so
    // the second call is the one that fails.
    f.fs->emit(FileWatcherEvent::delete_("/d"));
    ASSERT_TRUE(platform::MainQueue::shared().runUntil(
        [&] { return f.fs->callCount(TestOperation::watch) == 2; }, platform::test::waitLimit));
    ASSERT_TRUE(f.settle());
    // The call is counted when it is made, so its failure gets a little more time to arrive before
    // the state is checked.
    platform::MainQueue::shared().runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(f.model->isWatching());
    // Added while nothing watches the folder, so b can get into the list only through the refresh
    // that follows.
    f.fs->addFile("/d/b");
    f.model->refresh(false);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.model->count(), 3);
}

} // namespace
} // namespace tovra
