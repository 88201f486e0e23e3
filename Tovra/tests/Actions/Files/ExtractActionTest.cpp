/*
 * Runs the extract action on real files in a temporary folder, with test doubles for opening
 * archives and for caching, and checks the folders, alerts, sounds and cache removals that result.
 * The fixture gives the action a shared contributor and a shared caching object, so a test can
 * still change their behaviour after the action is built. A test selects rows, calls apply and
 * then drains the queue, because the extraction runs as a chain of tasks in which one link submits
 * the next.
 */
#include "Tovra/Actions/Files/ExtractAction.h"

#include "Tovra/FileSystems/FlattenFileSystem.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/FileActionFixtures.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tovra {
namespace {

namespace fs = std::filesystem;

// Opens "*.zip" files as a test file system holding "inside.txt" with the archive's name as content;
// names in refused are not opened.
class ZipLikeContributor final : public FileSystemContributor {
public:
    // Compared with the bare file name, so an entry reads "b.zip", not a path.
    std::set<std::string> refused;

    std::string title() const override { return "Show Archive Contents"; }
    FileSystemContributorKind kind() const override { return FileSystemContributorKind::archive; }
    // The extension alone decides, so the fixture can write plain text into its ".zip" files.
    bool canOpen(const File& file) override { return file.path().pathExtension() == "zip"; }
    std::string formatName(const File&) override { return "zip"; }
    // The content names its source, so a test can tell which archive a folder came from: a.zip
    // yields an inside.txt that reads "a.zip".
    std::shared_ptr<FileSystem> open(const CachedFile& cached) override {
        const File& file = cached.local;
        // canOpen still accepts a refused file, so the action stays applicable and the failure
        // appears only when the archive is opened.
        if (refused.contains(file.path().name()))
            throw POSIXErrors::of<EIO>();
        auto system = test::TestFileSystem::make({.name = file.path().name()});
        system->addFile("/inside.txt", file.path().name());
        return system;
    }
};

// Each file is its own copy; counts the removals of copies.
class CountingCaching final : public FileCaching {
public:
    // Counts calls of the delete callback, not files: two archives cached in one request add 1.
    int deletions = 0;
    bool fails = false;

    // Calls done before returning. A failure sets only the error, leaving the file list empty and
    // the delete callback unset.
    void cache(const std::vector<File>& files, std::function<void(Result)> done) override {
        Result result;
        if (fails) {
            result.error = std::make_exception_ptr(POSIXErrors::of<EIO>());
        } else {
            for (const File& file : files)
                result.files.push_back({file, file});
            // The callback holds a plain pointer to this object, which must therefore still exist
            // when the callback runs.
            result.deleteCachedFiles = [this] { ++deletions; };
        }
        done(std::move(result));
    }
};

// Member order matters: local reads tmp in its initializer, and action takes caching, so both must
// be declared after what they use.
struct ExtractFixture : test::FileActionFixture {
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> local =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    std::shared_ptr<ZipLikeContributor> contributor = std::make_shared<ZipLikeContributor>();
    std::shared_ptr<CountingCaching> caching = std::make_shared<CountingCaching>();
    std::shared_ptr<test::ScriptedAnswers> answers = test::ScriptedAnswers::install();
    // The lambda reads contributor through this at each call, so the fixture has to stay at one
    // address while the action is in use.
    ExtractAction action{{environment(),
                          [this] { return std::vector<std::shared_ptr<FileSystemContributor>>{contributor}; },
                          caching}};

    // x/a/old.txt makes the name "a" taken, so a.zip has to go to "a 2", while "b" is free for
    // b.zip.
    ExtractFixture() {
        tmp.write("x/a.zip", "zip");
        tmp.write("x/b.zip", "zip");
        tmp.write("x/plain.txt", "text");
        tmp.write("x/a/old.txt", "old");
        left->list->show(local->get(Path::get(tmp / "x")), {"a", "a.zip", "b.zip", "plain.txt"});
    }
    ~ExtractFixture() { test::ScriptedAnswers::uninstall(); }
    // Runs every task, the chain's later links included; the number of tasks run with a sound.
    int runAll() {
        int withSound = 0;
        // A batch can submit the next link, so one pass isn't enough. Options are counted before
        // the batch runs, while its entries are still in the list.
        while (!queue->submitted.empty()) {
            for (const auto& entry : queue->submitted)
                withSound += entry->options.empty() ? 0 : 1;
            queue->runAll();
        }
        return withSound;
    }
    // A missing file reads as an empty string, so comparing with non-empty text also proves that
    // the file exists.
    std::string read(const std::string& relative) const {
        std::ifstream stream(tmp / relative);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
};

TEST(ExtractActionTest, ATakenNameGivesAFreeOneAndLeavesTheOldFolderAlone) {
    ExtractFixture f;
    f.left->list->select({"a.zip"});
    ASSERT_TRUE(f.action.isApplicable(f.context()));
    f.action.apply(f.context());
    EXPECT_EQ(f.runAll(), 1);
    EXPECT_EQ(f.read("x/a 2/inside.txt"), "a.zip");
    EXPECT_EQ(f.read("x/a/old.txt"), "old");
    EXPECT_FALSE(fs::exists(f.tmp / "x/a/inside.txt"));
    EXPECT_EQ(f.caching->deletions, 1);
    EXPECT_EQ(f.left->list->refreshes, (std::vector<std::string>{"force"}));
}

// Both roots travel in a single copy task, hence one sound and one removal instead of two.
TEST(ExtractActionTest, TwoArchivesAreOneCopyWithOneSound) {
    ExtractFixture f;
    f.left->list->select({"a.zip", "b.zip"});
    f.action.apply(f.context());
    EXPECT_EQ(f.runAll(), 1);
    EXPECT_EQ(f.read("x/a 2/inside.txt"), "a.zip");
    EXPECT_EQ(f.read("x/b/inside.txt"), "b.zip");
    EXPECT_EQ(f.caching->deletions, 1);
}

// The folder would land beside the archive, which a flattened view never shows: refused with an alert.
TEST(ExtractActionTest, InAFlattenedViewItIsRefused) {
    ExtractFixture f;
    f.tmp.write("x/sub/c.zip", "zip");
    const File x = f.local->get(Path::get(f.tmp / "x"));
    const auto view =
        std::make_shared<FlattenFileSystem>(x, std::vector{x.resolve("a.zip"), x.resolve("sub/c.zip")});
    f.left->list->show(view->root(), {"a.zip", "sub/c.zip"});
    f.left->list->cursor = 1;
    f.action.apply(f.context());
    EXPECT_EQ(f.runAll(), 0);
    ASSERT_EQ(f.alerts.size(), 1u);
    // Only the start of the alert is compared; "x" is the folder that the view flattens.
    EXPECT_TRUE(f.alerts.front().starts_with("Can't extract into \"x\" | ")) << f.alerts.front();
    EXPECT_FALSE(fs::exists(f.tmp / "x/sub/c"));
    EXPECT_EQ(f.caching->deletions, 0);
}

TEST(ExtractActionTest, OnlyArchivesMakeItApplicable) {
    ExtractFixture f;
    f.left->list->select({"a.zip", "plain.txt"});
    EXPECT_FALSE(f.action.isApplicable(f.context()));
    // With nothing selected, the row under the cursor decides.
    f.left->list->selected.clear();
    f.left->list->cursor = 0;
    EXPECT_FALSE(f.action.isApplicable(f.context())) << "the go-up row";
}

// Each block builds its own fixture, so the removal count starts at 0 and the scripted answers of
// the first are uninstalled before the second installs its own.
TEST(ExtractActionTest, CachedCopiesAreRemovedWhateverTheOutcome) {
    {
        ExtractFixture f;
        f.contributor->refused = {"b.zip"};
        // Answers the alert raised for b.zip. One root then remains for two targets, so even
        // a.zip, which opened, is not copied.
        f.answers->alerts = {test::ScriptedAnswers::skip()};
        f.left->list->select({"a.zip", "b.zip"});
        f.action.apply(f.context());
        EXPECT_EQ(f.runAll(), 0) << "fewer roots than targets copy nothing";
        EXPECT_FALSE(fs::exists(f.tmp / "x/a 2"));
        EXPECT_EQ(f.caching->deletions, 1);
    }
    {
        ExtractFixture f;
        f.left->list->select({"a.zip"});
        f.action.apply(f.context());
        // Run the name and the opening, then abort the copy.
        f.queue->runAll();
        f.queue->runAll();
        ASSERT_EQ(f.queue->submitted.size(), 1u);
        // The entry is moved out before the list is cleared; otherwise clearing would drop the
        // queue's hold on the task that is ended next.
        auto copy = std::move(f.queue->submitted[0]);
        f.queue->submitted.clear();
        copy->task->finish();
        copy->task->complete();
        EXPECT_EQ(f.caching->deletions, 1);
        EXPECT_TRUE(f.left->list->refreshes.empty());
    }
}

TEST(ExtractActionTest, ACachingFailureIsShown) {
    ExtractFixture f;
    f.caching->fails = true;
    f.left->list->select({"a.zip"});
    f.action.apply(f.context());
    f.runAll();
    ASSERT_EQ(f.alerts.size(), 1u);
    // The slash operator binds tighter than plus, so the full path is built first and then joined
    // to the text.
    EXPECT_TRUE(f.alerts[0].starts_with("File caching failed for \"" + f.tmp / "x/a.zip" + "\" |"))
        << f.alerts[0];
    EXPECT_FALSE(fs::exists(f.tmp / "x/a 2"));
}

} // namespace
} // namespace tovra
