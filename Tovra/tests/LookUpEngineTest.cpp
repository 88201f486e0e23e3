/*
 * Runs the metadata query over real temporary folders, and checks the name folding and wildcard
 * helpers beside it. A walking test writes files, the fixture starts the query on a queue that
 * gives the walk its own thread, joins that thread, and then runs the main queue until the final
 * list arrives. That order matters, because the join ends the walk while its results are awaited
 * on the main queue. Some tests put their own folder opener in place, to refuse one folder or to
 * stop the query at a known point.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/WaitLimit.h"
#include "Tovra/LookUp/LookUpFilters.h"
#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"
#include "Tovra/LookUp/WalkerMetadataQuery.h"
#include "Tovra/tests/TempFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Runs each job on a thread of its own, joined on demand, so a test knows when the walk has ended.
class JoinableQueue final : public platform::DispatchQueue {
public:
    // Destroying a std::thread that is still joinable ends the process, so leftover jobs are
    // joined here when a test returns early.
    ~JoinableQueue() override { join(); }
    void async(platform::WorkItem item) override { m_threads.emplace_back(std::move(item)); }
    std::string label() const override { return "test.walk"; }
    void join() {
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
    }

private:
    std::vector<std::thread> m_threads;
};

struct WalkOutcome {
    int progressCount = 0;
    std::vector<std::string> finished;
    std::size_t mostHeld = 0;
};

// Members are destroyed in reverse order, so queue has joined its threads before tmp goes.
struct LookUpEngineTest : ::testing::Test {
    test::TempFolder tmp;
    JoinableQueue queue;
    std::function<int(int, const char*)> openFolder;

    WalkerMetadataQuery::Environment environment() {
        // The opener is copied into the environment, so a test has to set openFolder before it
        // makes the query.
        auto opener = openFolder ? openFolder : [](int parent, const char* name) {
            const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            return fd >= 0 ? fd : -errno;
        };
        return {lookUpMimeTypesByName, opener, &queue, &platform::MainQueue::shared()};
    }

    WalkOutcome walk(MetadataPredicate predicate, std::vector<std::string> scopes = {}) {
        if (scopes.empty())
            scopes = {tmp.path()};
        auto query =
            std::make_shared<WalkerMetadataQuery>(std::move(predicate), std::move(scopes), environment());
        WalkOutcome outcome;
        bool done = false;
        query->start([&](const std::vector<std::string>&) { ++outcome.progressCount; },
                     [&](const std::vector<std::string>& paths) {
                         outcome.finished = paths;
                         done = true;
                     });
        // The callbacks write to locals by reference, so the function waits for done before it
        // returns them.
        queue.join();
        platform::MainQueue::shared().runUntil([&] { return done; }, platform::test::waitLimit);
        outcome.mostHeld = query->mostItemsHeld();
        return outcome;
    }

    // The found paths relative to the temporary folder, sorted.
    std::vector<std::string> found(MetadataPredicate predicate) {
        std::vector<std::string> names;
        // The loop keeps the temporary outcome alive because its member is named directly; the
        // extra 1 drops the slash, so sub/loop remains.
        for (const auto& path : walk(std::move(predicate)).finished)
            names.push_back(path.substr(tmp.path().size() + 1));
        std::sort(names.begin(), names.end());
        return names;
    }

    // The text must suggest a single filter; it is returned by value because items dies here.
    static StringLookUpFilter filter(std::string_view text) {
        const auto items = lookUpFilters(text);
        EXPECT_EQ(items.size(), 1u) << text;
        return dynamic_cast<const StringLookUpFilter&>(*items.at(0));
    }
};

using Names = std::vector<std::string>;

// Links are results by their own name and are not walked: loop points at its own folder, yet the
// walk ends, and nothing is reported below report-link.
TEST_F(LookUpEngineTest, NamesMatchByPrefixOrSubstringIgnoringCaseAndDiacritics) {
    tmp.write("report.txt", "");
    tmp.write("old-report.txt", "");
    tmp.write("R\u00E9sum\u00E9.md", "");
    tmp.write(".report-hidden", "");
    tmp.write(".hidden/report-inside.txt", "");
    tmp.write("sub/Reports/x", "");
    fs::create_directory_symlink(".", tmp / "sub/loop");
    fs::create_directory_symlink(tmp / "sub", tmp / "report-link");

    struct Case {
        std::string text;
        bool substring;
        Names expected;
    };
    // An accented search text folds like the names, so it gives the same rows as rep. Searching
    // hidden finds nothing, because both candidates start with a dot, and the match inside .hidden
    // stays out too.
    const std::vector<Case> cases{
        {"rep", false, {"report-link", "report.txt", "sub/Reports"}},
        {"rep", true, {"old-report.txt", "report-link", "report.txt", "sub/Reports"}},
        {"R\u00E9p", false, {"report-link", "report.txt", "sub/Reports"}},
        {"resume", false, {"R\u00E9sum\u00E9.md"}},
        {"R\u00C9SUM\u00C9", false, {"R\u00E9sum\u00E9.md"}},
        {"loop", false, {"sub/loop"}},
        {"hidden", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.substring ? " (substring)" : ""));
        EXPECT_EQ(found({c.text, c.substring, {}}), c.expected);
    }
}

TEST_F(LookUpEngineTest, KindsComeFromTheNameTheModeAndTheDesktopSuffix) {
    fs::create_directories(tmp / "kdir");
    for (const char* name :
         {"k.png", "k.mp3", "k.mkv", "k.tar.gz", "k.zip", "k.iso", "k.c", "k.desktop", "k.txt"})
        tmp.write(name, "x");
    tmp.write("kscript", "#!/bin/sh\n");
    fs::permissions(tmp / "kscript", fs::perms::owner_all);

    // Each search is narrowed by the prefix k. File means whatever is not a folder, so it covers
    // every entry but kdir, and one name may answer several kinds, as k.zip does for ar and zi.
    const std::vector<std::pair<std::string, Names>> cases{
        {"fo", {"kdir"}},
        {"fi",
         {"k.c", "k.desktop", "k.iso", "k.mkv", "k.mp3", "k.png", "k.tar.gz", "k.txt", "k.zip", "kscript"}},
        {"im", {"k.png"}},
        {"au", {"k.mp3"}},
        {"vi", {"k.mkv"}},
        {"ar", {"k.tar.gz", "k.zip"}},
        {"zi", {"k.zip"}},
        {"di", {"k.iso"}},
        {"so", {"k.c"}},
        {"ap", {"k.desktop"}},
        {"ex", {"kscript"}},
        {"bu", {}},
        {"pl", {"k.c", "k.desktop", "k.txt"}},
    };
    for (const auto& [keyword, expected] : cases) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(found({"k", false, {filter(keyword)}}), expected);
    }
}

TEST_F(LookUpEngineTest, ContentAndAttributesFollowTheListRules) {
    tmp.write("notes.txt", "minutes of the quarterly report meeting");
    tmp.write("data.bin", "binary quarterly report bytes");
    tmp.write("Report.txt", "");
    tmp.write("report.txt", "");
    // Opening a FIFO for blocking reading waits for a writer, so a content search that did so
    // would hang.
    ASSERT_EQ(::mkfifo((tmp / "pipe.txt").c_str(), 0600), 0);

    EXPECT_EQ(found({"", false, {filter("& quarterly report")}}), Names{"notes.txt"});
    EXPECT_EQ(found({"", false, {filter("content = quarterly")}}), Names{});
    EXPECT_EQ(found({"", false, {filter("author = x")}}), Names{});
    // For a list attribute, having no values at all satisfies the unequal test, so the five files
    // pass.
    EXPECT_EQ(found({"", false, {filter("author != x")}}),
              (Names{"Report.txt", "data.bin", "notes.txt", "pipe.txt", "report.txt"}));
    EXPECT_EQ(found({"", false, {filter("city != x")}}), Names{}); // a single value that is missing fails
    EXPECT_EQ(found({"", false, {filter("name = Report.txt")}}), Names{"Report.txt"});
    // In notes.txt the e is followed by s and then .t; pipe.txt fails, since ? takes the dot and
    // no second dot follows.
    EXPECT_EQ(found({"", false, {filter("name ~= *e?.t*")}}), (Names{"notes.txt"}));
}

TEST_F(LookUpEngineTest, AnUnreadableFolderIsSkippedAndTheRestFound) {
    tmp.write("locked/report-in-locked.txt", "");
    tmp.write("open/report-in-open.txt", "");
    const std::string locked = tmp / "locked";
    openFolder = [locked](int parent, const char* name) {
        // The name is compared with an absolute path, for which openat ignores parent.
        if (name == locked)
            return -EACCES;
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    };
    EXPECT_EQ(found({"report", false, {}}), Names{"open/report-in-open.txt"});
}

TEST_F(LookUpEngineTest, LastAccessOrdersTheResults) {
    const std::vector<std::pair<std::string, time_t>> files{
        {"a-old", 1000}, {"b-new", 3000}, {"c-mid", 2000}};
    for (const auto& [name, atime] : files) {
        tmp.write(name, "");
        const timespec times[2] = {{atime, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / name).c_str(), times, 0), 0);
    }
    EXPECT_EQ(walk({"", false, {}}).finished, (Names{tmp / "b-new", tmp / "c-mid", tmp / "a-old"}));
}

TEST_F(LookUpEngineTest, ManyMatchesKeepOnlyTheBest500) {
    for (int folder = 0; folder < 20; ++folder) {
        fs::create_directories(tmp / ("f" + std::to_string(folder)));
        for (int i = 0; i < 1000; ++i)
            std::ofstream(tmp / ("f" + std::to_string(folder) + "/m" + std::to_string(i)));
    }
    // There are 20 times 1000 matches, and the folders, named f, are none of them. The bound on
    // mostHeld shows that surplus results are let go during the walk, not cut off at the end.
    const auto outcome = walk({"m", false, {}});
    EXPECT_EQ(outcome.finished.size(), WalkerMetadataQuery::maximumResults);
    EXPECT_LE(outcome.mostHeld, WalkerMetadataQuery::maximumResults);
    EXPECT_GE(outcome.progressCount, 1);
}

TEST_F(LookUpEngineTest, StopEndsTheWalkWithinOneFolderAndSilencesIt) {
    for (int i = 0; i < 40; ++i)
        tmp.write("d" + std::to_string(i) + "/match" + std::to_string(i), "");
    std::shared_ptr<WalkerMetadataQuery> query;
    std::atomic<int> opens = 0, opensAfterStop = 0;
    std::atomic<bool> stopped = false;
    openFolder = [&](int parent, const char* name) {
        if (stopped)
            ++opensAfterStop;
        if (++opens == 10) {
            query->stop();
            stopped = true;
        }
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    };
    // The opener reaches query by reference, so the pointer is set before start can call it.
    query = std::make_shared<WalkerMetadataQuery>(MetadataPredicate{"match", false, {}},
                                                  std::vector<std::string>{tmp.path()}, environment());
    int deliveries = 0;
    query->start([&](const auto&) { ++deliveries; }, [&](const auto&) { ++deliveries; });
    queue.join();
    // Draining runs whatever was posted, so a late delivery would be counted.
    platform::MainQueue::shared().drain();
    EXPECT_TRUE(stopped);
    EXPECT_LE(opensAfterStop.load(), 1);
    EXPECT_EQ(deliveries, 0);
}

TEST(LookUpEngineHelpersTest, LikePatternsAndFolding) {
    // A pattern has to cover the whole text, so report misses report.txt; ? takes one character,
    // not one byte, as the two-byte é shows.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"report.txt", "*.txt", true}, {"report.txt", "rep*", true},    {"report.txt", "r?port.txt", true},
        {"report.txt", "*.md", false}, {"report.txt", "report", false}, {"", "*", true},
        {"a\u00E9b", "a?b", true},     {"aXbXc", "a*c", true},          {"abc", "a*b*c*d", false},
    };
    for (const auto& [text, pattern, expected] : cases)
        EXPECT_EQ(lookUpLikeMatches(text, pattern), expected) << text << " ~ " << pattern;
    EXPECT_EQ(lookUpFoldedName("R\u00C9SUM\u00C9"), "resume");
    EXPECT_EQ(lookUpFoldedName("Stra\u00DFe"), "strasse");
}

} // namespace
} // namespace tovra
