/*
 * Checks how LazyPaneStateManagerImpl fills in icons, status icons, highlighting colors, link
 * targets and owner names after a pane's rows are known. A test resets the state to a number of
 * entries, then hands requestItemState some rows and the state to start from. The job goes through
 * the background queue and its result is applied through the main queue, after which
 * mutableState() shows it. Two hand-run queues let a test stop between those two steps, and fake
 * accounts count their lookups. ConcurrentJobs, RealFiles and AccountNamesTest go on to real
 * queues, files or user databases.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "TempFolder.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/ListView/IconCache.h"
#include "Tovra/ListView/LazyPaneStateManager.h"
#include "Tovra/ListView/PaneState.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <atomic>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace tovra {
namespace {

using test::TestFileSystem;
using test::TestOperation;
using Row = LazyPaneStateManager::Row;

// Runs its items only when told, so a test can put a reset between a job and its result.
class ManualQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override { items.push_back(std::move(item)); }
    std::string label() const override { return "manual"; }
    // Each item is moved out and popped before it is called, so an item may add to this same queue
    // without breaking the reference to the front. The loop tests for emptiness again each time,
    // so items added meanwhile run in the same call.
    void run() {
        while (!items.empty()) {
            auto item = std::move(items.front());
            items.pop_front();
            item();
        }
    }
    // There is no lock, so async and run must be called from one thread. ConcurrentJobs therefore
    // does not use this queue.
    std::deque<platform::WorkItem> items;
};

// loadIcon finds nothing for any file, so an expected "generic-file" proves that the fallback was
// taken, while "text-x-generic" must come from somewhere other than this cache.
class GenericIcons final : public IconCache {
public:
    std::optional<Icon> loadIcon(const FileInfo&) override { return std::nullopt; }
    Icon genericIcon(const FileInfo& info) const override {
        return Icon::themeName(info.isFolder() ? "generic-folder" : "generic-file");
    }
};

// Gives one fixed status icon and one fixed color index for whatever file it is asked about. With
// nullopt it has no say in the color but still adds its icon, which is why "silent" shows up in
// the expected texts.
class Provider final : public LazyDataProvider {
public:
    Provider(std::string icon, std::optional<std::int64_t> index) : m_icon(std::move(icon)), m_index(index) {}
    std::vector<Icon> images(const FileInfo&) override { return {Icon::themeName(m_icon)}; }
    std::optional<std::int64_t> highlightingColorIndex(const FileInfo&) override { return m_index; }

private:
    std::string m_icon;
    std::optional<std::int64_t> m_index;
};

// The members are public because the steps in Loading reach them through a LazyPaneStateTest&. A
// TEST_F body belongs to a derived class, which could not touch protected members through a
// reference to the base.
class LazyPaneStateTest : public ::testing::Test {
public:
    // a.txt and the links keep the default owner, which the tests see as user 501 and group 20.
    // b.txt gets 7 and 8, ids that the accounts in makeManager have no name for. /d/missing is
    // never added, so the second link leads nowhere.
    void SetUp() override {
        fs->addFile("/d/a.txt");
        fs->addFile("/d/b.txt");
        fs->addSymbolicLink("/d/link", "/d/a.txt");
        fs->addSymbolicLink("/d/dangling", "/d/missing");
        fs->modifyNode("/d/b.txt", [](test::TestFileNode& node) {
            node.ownerId = 7;
            node.groupId = 8;
        });
    }

    std::shared_ptr<LazyPaneStateManagerImpl>
    makeManager(std::vector<std::shared_ptr<LazyDataProvider>> providers) {
        LazyPaneStateManagerImpl::Environment environment;
        // The environment takes plain addresses of the fixture's queues, so the queues have to
        // outlive whatever the manager does with them. Tests keep the manager in a local for that
        // reason.
        environment.background = &background;
        environment.main = &main;
        environment.icons = std::make_shared<GenericIcons>();
        environment.providers = std::move(providers);
        // The count goes up before the answer is known, so a lookup that finds no name is counted
        // too. For id 7, userLookups[7] rises and the result is nullopt.
        environment.accounts.userName = [this](std::uint32_t id) -> std::optional<std::string> {
            ++userLookups[id];
            return id == 501 ? std::optional<std::string>("alice") : std::nullopt;
        };
        environment.accounts.groupName = [this](std::uint32_t id) -> std::optional<std::string> {
            ++groupLookups[id];
            return id == 20 ? std::optional<std::string>("staff") : std::nullopt;
        };
        auto manager = std::make_shared<LazyPaneStateManagerImpl>(std::move(environment));
        manager->setResultApplied([this] { ++applied; });
        return manager;
    }

    // The info is read here, at once, and travels inside the row. A failure set afterwards can hit
    // only what the job itself reads. The fields decide about names: rows read with stat carry
    // owner and group, rows read with mode bring no names into the state.
    Row row(std::int64_t rawIndex, const char* path, FileInfoFields fields = FileInfoFields::stat) {
        return {rawIndex, ListModelItem::file(fs->file(path).readInfo(fields))};
    }

    // The order matters: results reach the main queue only when background jobs have run. With
    // main first, it would find nothing to do and the results would stay queued.
    void runJobs() {
        background.run();
        main.run();
    }

    // Each entry as "-" (not loaded) or "icon/status icons/highlighting/link target", then the names.
    static std::string describe(const LazyPaneStateImpl& state) {
        std::string text;
        // The loop goes one step past both ends, so operator[] must accept -1 and count. A state
        // of 2 entries gives four readings, "- - - -", and an empty one gives "- -".
        for (std::int64_t i = -1; i <= static_cast<std::int64_t>(state.count()); ++i) {
            const LazyItemState& item = state[i];
            if (!text.empty())
                text += ' ';
            if (!item.isLoaded()) {
                text += '-';
                continue;
            }
            text += item.fileIcon() ? item.fileIcon()->value : "none";
            for (const Icon& icon : item.statusIcons())
                text += "+" + icon.value;
            // The color reads as -1 when no provider gave an index.
            text += "/" + std::to_string(item.highlightingColor());
            // A dangling link has no target, so nothing is added: /d/dangling reads
            // "inode-symlink/-1", while /d/link reads "inode-symlink/-1>a.txt".
            if (item.linkTarget())
                text += ">" + item.linkTarget()->path().name();
        }
        // Copied into a std::map so that ids come out ascending, whatever order owners() and
        // groups() iterate in. The expected texts rely on it.
        std::map<std::uint32_t, std::string> owners(state.owners().begin(), state.owners().end());
        std::map<std::uint32_t, std::string> groups(state.groups().begin(), state.groups().end());
        for (const auto& [id, name] : owners)
            text += " u" + std::to_string(id) + "=" + name;
        for (const auto& [id, name] : groups)
            text += " g" + std::to_string(id) + "=" + name;
        return text;
    }

    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    ManualQueue background, main;
    std::map<std::uint32_t, int> userLookups, groupLookups;
    // Counts the results that the manager reported as applied, not the rows in them.
    int applied = 0;
};

TEST_F(LazyPaneStateTest, Loading) {
    const auto first = std::make_shared<Provider>("first", 3);
    const auto second = std::make_shared<Provider>("second", 5);
    const auto silent = std::make_shared<Provider>("silent", std::nullopt);
    using Providers = std::vector<std::shared_ptr<LazyDataProvider>>;
    struct Case {
        const char* what;
        Providers providers;
        std::function<void(LazyPaneStateTest&, LazyPaneStateManagerImpl&)> steps;
        // Raw indexes -1 ... count; -1 and count always read as not loaded.
        std::string expected;
        // Tells a dropped result from one that was applied without changing an entry. Both leave
        // only dashes in the text, but the reset case expects 0 here and the case with rows
        // outside the entries expects 1.
        int applied;
    };
    const std::vector<Case> cases = {
        {"0 entries", {}, [](auto&, auto& m) { m.resetState(0); }, "- -", 0},
        {"fresh entries", {}, [](auto&, auto& m) { m.resetState(2); }, "- - - -", 0},
        {"file, link, dangling link; owner names",
         {},
         [](auto& t, auto& m) {
             // The three rows go in as one job, so applied is 1. They share one owner and one
             // group, so each name is listed once.
             m.resetState(3);
             m.requestItemState({t.row(0, "/d/a.txt"), t.row(1, "/d/link"), t.row(2, "/d/dangling")},
                                m.mutableState());
             t.runJobs();
         },
         "- text-x-generic/-1 inode-symlink/-1>a.txt inode-symlink/-1 - u501=alice g20=staff",
         1},
        {"no owner field: no names",
         {},
         [](auto& t, auto& m) {
             m.resetState(1);
             m.requestItemState({t.row(0, "/d/a.txt", FileInfoFields::mode)}, m.mutableState());
             t.runJobs();
         },
         "- text-x-generic/-1 -",
         1},
        {"icon unreadable: the generic icon",
         {},
         [](auto& t, auto& m) {
             m.resetState(1);
             // The row has to be made before failOn, or its own readInfo would meet the error.
             // This way the job's read fails, the generic icon steps in, and the names still come
             // from the owner and group the row already carries.
             auto request = t.row(0, "/d/a.txt");
             t.fs->failOn(TestOperation::readInfo, "/d/a.txt", TovraError::posix(EIO));
             m.requestItemState({request}, m.mutableState());
             t.runJobs();
         },
         "- generic-file/-1 - u501=alice g20=staff",
         1},
        {"only the first provider answers",
         {first, silent},
         [](auto& t, auto& m) {
             // The second provider's nullopt does not erase the first one's 3. Status icons are
             // collected from both, in the providers' order.
             m.resetState(1);
             m.requestItemState({t.row(0, "/d/a.txt", FileInfoFields::mode)}, m.mutableState());
             t.runJobs();
         },
         "- text-x-generic+first+silent/3 -",
         1},
        {"both answer: the last wins",
         {first, second},
         [](auto& t, auto& m) {
             m.resetState(1);
             m.requestItemState({t.row(0, "/d/a.txt", FileInfoFields::mode)}, m.mutableState());
             t.runJobs();
         },
         "- text-x-generic+first+second/5 -",
         1},
        {"none answers",
         {silent, silent},
         [](auto& t, auto& m) {
             m.resetState(1);
             m.requestItemState({t.row(0, "/d/a.txt", FileInfoFields::mode)}, m.mutableState());
             t.runJobs();
         },
         "- text-x-generic+silent+silent/-1 -",
         1},
        {"reset while the job runs: dropped",
         {},
         [](auto& t, auto& m) {
             m.resetState(2);
             m.requestItemState({t.row(0, "/d/a.txt"), t.row(1, "/d/b.txt")}, m.mutableState());
             // Only the background half runs, so the finished result is waiting on the main queue
             // when the state is reset. The new state has the same 2 entries, so a check of the
             // size could not tell that the result is out of date.
             t.background.run();
             m.resetState(2);
             t.main.run();
         },
         "- - - -",
         0},
        {"overlapping jobs of one generation: the later result replaces the earlier",
         {},
         [](auto& t, auto& m) {
             m.resetState(2);
             // Both requests start from this copy, in which neither row is loaded. The second
             // result knows nothing of row 0, so applying it turns row 0 back into "-", although
             // applied reaches 2.
             const LazyPaneStateImpl snapshot = m.mutableState();
             m.requestItemState({t.row(0, "/d/a.txt", FileInfoFields::mode)}, snapshot);
             m.requestItemState({t.row(1, "/d/b.txt", FileInfoFields::mode)}, snapshot);
             t.runJobs();
         },
         "- - text-x-generic/-1 -",
         2},
        {"rows outside the entries are skipped",
         {},
         [](auto& t, auto& m) {
             m.resetState(1);
             // With 1 entry only raw index 0 is valid, so -1 and 1 fall just outside on either
             // side. The job still finishes and its result counts as applied.
             m.requestItemState({t.row(-1, "/d"), t.row(1, "/d/b.txt")}, m.mutableState());
             t.runJobs();
         },
         "- - -",
         1},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all the cases. Without these resets, the counts would add up
        // and the readInfo failure set by one case would hit a.txt in the cases after it.
        applied = 0;
        fs->clearFailures();
        const auto manager = makeManager(c.providers);
        c.steps(*this, *manager);
        EXPECT_EQ(describe(manager->mutableState()), c.expected) << c.what;
        EXPECT_EQ(applied, c.applied) << c.what;
    }
}

TEST_F(LazyPaneStateTest, EachIdIsLookedUpOnce) {
    const auto manager = makeManager({});
    manager->resetState(4);
    // Four rows but two distinct users, 501 and 7, and two groups, 20 and 8. b.txt is there twice
    // so that an id without a name is also seen to be asked for once within a job.
    manager->requestItemState({row(0, "/d/a.txt"), row(1, "/d/b.txt"), row(2, "/d/link"), row(3, "/d/b.txt")},
                              manager->mutableState());
    runJobs();
    EXPECT_EQ(userLookups, (std::map<std::uint32_t, int>{{501, 1}, {7, 1}}));
    EXPECT_EQ(groupLookups, (std::map<std::uint32_t, int>{{20, 1}, {8, 1}}));
    // A later request from the applied state knows alice; 7 has no entry and is asked again.
    manager->requestItemState({row(0, "/d/a.txt"), row(1, "/d/b.txt")}, manager->mutableState());
    runJobs();
    EXPECT_EQ(userLookups, (std::map<std::uint32_t, int>{{501, 1}, {7, 2}}));
    // Only alice is stored. The failed lookup of 7 leaves no entry behind, which is why its count
    // went from 1 to 2 above.
    EXPECT_EQ(manager->mutableState().owners().size(), 1u);
}

TEST_F(LazyPaneStateTest, SnapshotsShareUnchangedEntries) {
    const auto manager = makeManager({});
    manager->resetState(1000);
    // A real copy, not a reference, since it is compared below with the state after the result was
    // applied.
    const LazyPaneStateImpl before = manager->mutableState();
    manager->requestItemState({row(600, "/d/a.txt", FileInfoFields::mode)}, before);
    runJobs();
    const LazyPaneStateImpl& after = manager->mutableState();
    EXPECT_TRUE(after[600].isLoaded());
    EXPECT_FALSE(before[600].isLoaded()); // the snapshot did not change
    // Addresses are compared, not contents: entry 0 must be the very same object in both states.
    // Entry 599 was not written either, yet it moved, because it lies in the same chunk as 600.
    EXPECT_EQ(&after[0], &before[0]);     // untouched chunks are shared
    EXPECT_NE(&after[599], &before[599]); // the written chunk was cloned
    // Applying a result does not change the stamp.
    EXPECT_EQ(after.stamp(), before.stamp());
}

// Jobs on the real global queue at the same time, with the system's user database; run under
// ./test --sanitize to check the jobs share nothing unguarded.
TEST_F(LazyPaneStateTest, ConcurrentJobs) {
    // The queues and the accounts are left at their defaults here, unlike in makeManager.
    LazyPaneStateManagerImpl::Environment environment;
    environment.icons = std::make_shared<GenericIcons>();
    environment.providers = {std::make_shared<Provider>("p", 1)};
    const auto manager = std::make_shared<LazyPaneStateManagerImpl>(std::move(environment));
    // A plain int is enough as long as the callback runs on the main queue, which this thread
    // drives in runUntil below.
    int results = 0;
    manager->setResultApplied([&] { ++results; });
    const std::uint32_t me = ::getuid();
    for (int i = 0; i < 64; ++i) {
        fs->addFile("/many/" + std::to_string(i));
        fs->modifyNode("/many/" + std::to_string(i), [&](test::TestFileNode& node) {
            // Odd files belong to the current user and even ones to root, so each job of eight
            // rows meets both. Run as root, the two ids are the same and the checks below still
            // hold.
            node.ownerId = i % 2 ? me : 0;
            node.groupId = ::getgid();
        });
    }
    manager->resetState(64);
    const LazyPaneStateImpl snapshot = manager->mutableState();
    for (int job = 0; job < 8; ++job) {
        std::vector<Row> rows;
        // Each job gets its own block of eight, for example rows 24 to 31 for job 3. All of them
        // start from the one snapshot, so no result contains another job's rows.
        for (int i = job * 8; i < job * 8 + 8; ++i)
            rows.push_back(row(i, ("/many/" + std::to_string(i)).c_str()));
        manager->requestItemState(std::move(rows), snapshot);
    }
    // Stops the test on a timeout, since owners().at(0) below would throw if no names had arrived.
    ASSERT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return results == 8; }, platform::test::waitLimit));
    const LazyPaneStateImpl& state = manager->mutableState();
    // The result applied last holds its own eight rows, loaded, with the names of both users.
    int loaded = 0;
    for (int i = 0; i < 64; ++i)
        loaded += state[i].isLoaded() ? 1 : 0;
    // Which job ends last is not fixed, so the test counts the loaded rows instead of naming them.
    EXPECT_EQ(loaded, 8);
    EXPECT_EQ(state.owners().at(0), "root");
    EXPECT_EQ(state.owners().count(me), 1u);
}

// The same on the disk: the local file system's files and the system's user and group names. (Links are
// left to the test file system: following one on disk needs the process-wide local file system.)
TEST_F(LazyPaneStateTest, RealFiles) {
    const test::TempFolder tmp;
    tmp.write("a.txt", "text");
    // Writing b/c.txt also creates the folder b, which is the second row below.
    tmp.write("b/c.txt", "");
    const auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    const auto info = [&](const std::string& name) {
        return ListModelItem::file(local->get(Path::get(tmp / name)).readInfo(FileInfoFields::stat));
    };

    LazyPaneStateManagerImpl::Environment environment;
    environment.background = &background;
    environment.main = &main;
    environment.icons = std::make_shared<GenericIcons>();
    const auto manager = std::make_shared<LazyPaneStateManagerImpl>(std::move(environment));
    // One entry more than the rows requested, so entry 2 shows that unrequested entries stay
    // unloaded.
    manager->resetState(3);
    manager->requestItemState({{0, info("a.txt")}, {1, info("b")}}, manager->mutableState());
    runJobs();

    const LazyPaneStateImpl& state = manager->mutableState();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(state[i].isLoaded()) << i;
        EXPECT_TRUE(state[i].fileIcon()) << i;
        EXPECT_FALSE(state[i].linkTarget()) << i;
    }
    EXPECT_FALSE(state[2].isLoaded());
    // at() throws if the id was not looked up. The test expects new files to carry the process's
    // real user and group ids.
    EXPECT_EQ(state.owners().at(::getuid()), systemUserName(::getuid()));
    EXPECT_EQ(state.groups().at(::getgid()), systemGroupName(::getgid()));
}

TEST(AccountNamesTest, SystemDatabases) {
    EXPECT_EQ(systemUserName(0), "root");
    EXPECT_TRUE(systemGroupName(0).has_value());
    // Fits in 32 unsigned bits but is above the largest signed value, so the id must not pass
    // through an int. The test expects that no account uses it.
    EXPECT_FALSE(systemUserName(4000000000u).has_value());
    EXPECT_FALSE(systemGroupName(4000000000u).has_value());
}

} // namespace
} // namespace tovra
