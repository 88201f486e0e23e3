/*
 * Covers how typed text is split between a plain folder listing and a metadata query, and how
 * results are delivered and completed. Background work waits in a queue that the test empties by
 * hand, so one request can overtake another before either has run. Queries are recorders whose
 * callbacks the test calls itself, and the fixture keeps them in the order they were made. The
 * slot is shared by the providers of a test and shows which query is current.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/LookUp/LookUpFilters.h"
#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"
#include "Tovra/LookUp/LookUpSearchBarPathItem.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/SearchBarItemTitles.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/UI/SearchBarItemCollector.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Holds jobs until the test runs them.
class HeldQueue final : public platform::DispatchQueue {
public:
    void async(platform::WorkItem item) override { jobs.push_back(std::move(item)); }
    std::string label() const override { return "test.held"; }
    void runAll() {
        // A job is taken out before it runs, so it may add further jobs, which this loop then runs
        // as well.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    std::deque<platform::WorkItem> jobs;
};

// Records what it was made with; its callbacks are the test's to call.
class FakeQuery final : public MetadataQuery {
public:
    // In the initialisers the outer name is the member and the inner one the parameter of the same
    // name.
    FakeQuery(MetadataPredicate predicate, std::vector<std::string> scopes)
        : predicate(std::move(predicate)), scopes(std::move(scopes)) {}
    // Nothing is delivered from here; a query stays open until the test calls finished.
    void start(Progress p, Finished f) override {
        progress = std::move(p);
        finished = std::move(f);
    }
    void stop() override { ++stops; }

    MetadataPredicate predicate;
    std::vector<std::string> scopes;
    Progress progress;
    Finished finished;
    int stops = 0;
};

struct Delivery {
    SearchBarItems items;
    bool complete;
};

class RecordingCollector final : public SearchBarItemCollector {
public:
    void collect(const SearchBarItems& items, bool isComplete) override {
        deliveries.push_back({items, isComplete});
    }
    std::vector<Delivery> deliveries;
};

struct LookUpProviderTest : ::testing::Test {
    test::TempFolder tmp;
    // Keeps its caches inside the temporary folder.
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    HeldQueue background;
    std::vector<std::shared_ptr<FakeQuery>> queries;
    // Read through a callback, so a change reaches providers that were made before it.
    std::string mode = "prefix";
    std::shared_ptr<LookUpQuerySlot> slot = std::make_shared<LookUpQuerySlot>();

    LookUpProviderTest() { test::installLocalFileSystem(); }

    LookUpSearchBarItemProvider::Environment environment() {
        // The fixture keeps a reference of its own, so a test can look at a query that the slot
        // has let go.
        return {[this](MetadataPredicate predicate, std::vector<std::string> scopes) {
                    queries.push_back(std::make_shared<FakeQuery>(std::move(predicate), std::move(scopes)));
                    return std::shared_ptr<MetadataQuery>(queries.back());
                },
                [this] { return mode; }, &background};
    }
    LookUpSearchBarItemProvider provider(File folder, LookUpScope scope = LookUpScope::localComputer()) {
        return LookUpSearchBarItemProvider(slot, std::move(folder), std::move(scope), environment());
    }
    File localFolder(const std::string& relative) { return local->get(Path::get(tmp / relative)); }

    // Provides text and runs what went to the background.
    std::shared_ptr<RecordingCollector> provide(LookUpSearchBarItemProvider& source, SearchBarQuery query) {
        auto collector = std::make_shared<RecordingCollector>();
        source.provide(query, collector);
        background.runAll();
        return collector;
    }
};

TEST_F(LookUpProviderTest, TypedPathsListTheirFolderAndOtherTextGoesToTheEngine) {
    tmp.write("work/here/Docs/x", "");
    tmp.write("work/here/documents", "");
    tmp.write("work/here/notes", "");
    tmp.write("work/here/.doc-hidden", "");
    tmp.write("work/sibling", "");
    auto source = provider(localFolder("work/here"));

    struct Case {
        std::string text;
        std::vector<std::string> listed; // empty with engine: the engine ran
        bool engine;
    };
    // In these rows a typed path starts with ./ or /, while ../ and a leading space go to the
    // engine. The text after the last slash is a prefix that ignores case, so ./do lists Docs and
    // documents, and .doc-hidden stays out. A folder that does not exist still gives one delivery,
    // empty and complete.
    const std::vector<Case> cases{
        {"./do", {"Docs", "documents"}, false},
        {"./", {"Docs", "documents", "notes"}, false},
        {"./../", {"here", "sibling"}, false},
        {tmp / "work/here/no", {"notes"}, false},
        {"./missing/", {}, false},
        {"../", {}, true},
        {" ./do", {}, true},
        {"docs", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Queries pile up over the rows, so the row's own count is the difference.
        const std::size_t before = queries.size();
        const auto collector = provide(source, {c.text, {}});
        EXPECT_EQ(queries.size() - before, c.engine ? 1u : 0u);
        if (c.engine)
            continue;
        ASSERT_EQ(collector->deliveries.size(), 1u);
        EXPECT_TRUE(collector->deliveries[0].complete);
        EXPECT_EQ(test::itemTitles(collector->deliveries[0].items), c.listed);
    }
    const auto folder = provide(source, {"./Do", {}});
    const auto& docs = dynamic_cast<const LookUpSearchBarPathItem&>(*folder->deliveries.at(0).items.at(0));
    EXPECT_TRUE(docs.isFolder());
    EXPECT_EQ(docs.path().rawValue(), tmp / "work/here/Docs");

    // The location is the part up to the last slash and the rest is the name prefix, so / has an
    // empty prefix.
    const auto root = source.queryLocation("/");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->folder.path().isRoot());
    EXPECT_EQ(root->namePrefix, "");
    const auto home = source.queryLocation("~/Doc");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->folder.path(), Path::userHome());
    EXPECT_EQ(home->namePrefix, "Doc");
}

TEST_F(LookUpProviderTest, TildeIsATypedPathOnlyOnALocalFolder) {
    auto remote = test::TestFileSystem::make({.name = "remote"});
    remote->addFolder("/docs");
    auto source = provider(remote->get(Path::get("/docs")));
    EXPECT_FALSE(source.queryLocation("~/Doc"));
    // The text reaches the engine with its tilde, unexpanded.
    provide(source, {"~/Doc", {}});
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0]->predicate.text, "~/Doc");
}

TEST_F(LookUpProviderTest, ListingsKeep500SortedByCodePoint) {
    // 2000 names are four times what a listing keeps.
    for (int i = 0; i < 2000; ++i)
        tmp.write("big/p" + std::to_string(i), "");
    for (const char* name : {"beta", "Zeta", "alpha", "\u00C9clair", "Eclair"})
        tmp.write(std::string("small/") + name, "");
    auto source = provider(localFolder("big"));
    auto listed = provide(source, {tmp / "big/p", {}});
    const auto names = test::itemTitles(listed->deliveries.at(0).items);
    EXPECT_EQ(names.size(), 500u);
    // Comparing UTF-8 bytes gives the same order as comparing code points.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // Capitals come before small letters, and É at U+00C9 comes after all of ASCII.
    EXPECT_EQ(test::itemTitles(provide(source, {tmp / "small/", {}})->deliveries.at(0).items),
              (std::vector<std::string>{"Eclair", "Zeta", "alpha", "beta", "\u00C9clair"}));
}

TEST_F(LookUpProviderTest, AnOvertakenListingNeverDelivers) {
    tmp.write("work/a1", "");
    tmp.write("work/b1", "");
    auto source = provider(localFolder("work"));
    auto older = std::make_shared<RecordingCollector>();
    auto newer = std::make_shared<RecordingCollector>();
    // Both requests are queued before either job runs, so the older one is already superseded when
    // its turn comes.
    source.provide({"./a", {}}, older);
    source.provide({"./b", {}}, newer);
    background.runAll();
    EXPECT_TRUE(older->deliveries.empty());
    ASSERT_EQ(newer->deliveries.size(), 1u);
    EXPECT_EQ(test::itemTitles(newer->deliveries[0].items), std::vector<std::string>{"b1"});
}

// Follows one query from its start to its end, then replaces the next one by an empty text.
TEST_F(LookUpProviderTest, EngineResultsFollowTheSuggestionsAndTheSlotTracksTheQuery) {
    auto source = provider(localFolder(""), LookUpScope::under(localFolder("")));
    auto collector = provide(source, {"fi", {}});
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0]->scopes, std::vector<std::string>{tmp.path()});
    EXPECT_FALSE(queries[0]->predicate.substring);
    EXPECT_EQ(slot->query, queries[0]);

    std::vector<std::string> paths;
    for (int i = 0; i < 800; ++i)
        paths.push_back("/x/file" + std::to_string(i));
    // Three paths plus the File suggestion for fi make four items.
    queries[0]->progress({paths.begin(), paths.begin() + 3});
    // All 800 paths are handed over, and the delivery is cut to 500 after the one suggestion.
    queries[0]->finished(paths);
    ASSERT_EQ(collector->deliveries.size(), 2u);
    EXPECT_FALSE(collector->deliveries[0].complete);
    EXPECT_EQ(collector->deliveries[0].items.size(), 1u + 3u);
    const auto& last = collector->deliveries[1];
    EXPECT_TRUE(last.complete);
    ASSERT_EQ(last.items.size(), 1u + 500u);
    EXPECT_NE(dynamic_cast<const StringLookUpFilter*>(last.items[0].get()), nullptr);
    const auto& first = dynamic_cast<const LookUpSearchBarPathItem&>(*last.items[1]);
    EXPECT_EQ(first.name(), "file0");
    // The path is made up, and it counts as a file.
    EXPECT_FALSE(first.isFolder());
    EXPECT_EQ(slot->query, nullptr); // finished: the slot is empty

    mode = "substring";
    const auto filter = lookUpFilters("fo");
    provide(source, {"rep", {std::dynamic_pointer_cast<SearchBarPredicate>(filter.at(0))}});
    provide(source, {"", {}}); // the empty query stops the last one and starts nothing
    // Two in total: fi and rep. The empty text stopped rep and made no query.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_TRUE(queries[1]->predicate.substring);
    ASSERT_EQ(queries[1]->predicate.filters.size(), 1u);
    EXPECT_EQ(queries[1]->predicate.filters[0].text(), "Folder");
    EXPECT_EQ(queries[1]->stops, 1);
    EXPECT_EQ(slot->query, nullptr);

    auto computer = provider(localFolder(""));
    // The local computer is searched from the home folder first and then from the root.
    EXPECT_EQ(computer.scopes(), (std::vector<std::string>{Path::userHome().rawValue(), "/"}));
}

TEST_F(LookUpProviderTest, CompletionsExtendPathsAndTurnFiltersIntoTokens) {
    tmp.write("etc/hosts", "");
    tmp.write("etc/homes/x", "");
    auto source = provider(localFolder("work"));
    const SearchBarQuery typed{tmp / "etc/ho", {}};
    const LookUpSearchBarPathItem hosts(Path::get(tmp / "etc/hosts"), "hosts", false);
    const LookUpSearchBarPathItem homes(Path::get(tmp / "etc/homes"), "homes", true);
    EXPECT_EQ(source.completedQuery(hosts, typed)->text, tmp / "etc/hosts");
    // A folder gets a trailing slash, so typing can go on inside it.
    EXPECT_EQ(source.completedQuery(homes, typed)->text, tmp / "etc/homes/");

    // A found file completed from a plain word lands in the pane's folder.
    const LookUpSearchBarPathItem found(Path::get("/elsewhere/report.txt"), "report.txt", false);
    // Just the name is taken over, so /elsewhere is dropped; the folder work was not even created
    // here.
    EXPECT_EQ(source.completedQuery(found, {"rep", {}})->text, tmp / "work/report.txt");

    const auto filters = lookUpFilters("fi");
    const auto folderToken = std::dynamic_pointer_cast<SearchBarPredicate>(lookUpFilters("fo").at(0));
    // The typed text turns into a token behind those already there: Folder stays first, File
    // follows, and the text is left empty.
    const auto completed = source.completedQuery(*filters.at(0), {"fi", {folderToken}});
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->text, "");
    ASSERT_EQ(completed->predicates.size(), 2u);
    EXPECT_EQ(completed->predicates[0]->predicateText(), "Folder");
    EXPECT_EQ(completed->predicates[1]->predicateText(), "File");
}

} // namespace
} // namespace tovra
