/*
 * Drives the compress action end to end in a real temporary folder, with a recording compressor
 * and scripted answers to its alerts. A typical test picks the sources and compressors, starts the
 * action directly, by arguments or through its prompt, and calls runQueue(). It then checks the
 * disk, the task titles, the alerts asked and the pane's refreshes. The work under test is a chain
 * of queued tasks: a temporary file in the caches folder, the archive in it, the copy, then the
 * move into place, with a final delete that must leave the caches folder empty.
 */
#include "Tovra/Actions/Files/CompressAction.h"

#include "Ostrel/values/LuaValues.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Popups/InputBox.h"
#include "Tovra/UI/SheetWindow.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/RecordingCompressor.h"
#include "Tovra/tests/RecordingPane.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskQueueFixture.h"
#include "Tovra/tests/TempFolder.h"
#include "Tovra/tests/WidgetApplication.h"
#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/tests/ActionTestSupport.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <QCoreApplication>
#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::namesIn;
using test::RecordingCompressor;
using test::ScriptedAnswers;
using test::TestFileSystem;

// Notes the title of each task as it joins the queue.
class TitleListener final : public AsyncTaskListener {
public:
    // The queue is held by plain reference, so it must outlive every callback this listener can
    // still get.
    explicit TitleListener(AsyncTaskQueue& queue) : m_queue(queue) {}
    std::vector<std::string> titles;

    // The argument is ignored: both callbacks scan the whole queue again, so it doesn't matter
    // which of them reports a task first.
    void taskChanged(std::int64_t) override { look(); }
    void queueChanged() override { look(); }

private:
    // Tasks are told apart by pointer, so two tasks titled "Compress" give two entries while a
    // second scan of the same task adds none. The title is read once, when the task is first seen,
    // so a later change of it isn't noted.
    void look() {
        for (std::int64_t i = 0; i < m_queue.count(); ++i) {
            const auto task = m_queue.at(i);
            if (std::find(m_seen.begin(), m_seen.end(), task) == m_seen.end()) {
                m_seen.push_back(task);
                titles.push_back(task->context()->title());
            }
        }
    }
    AsyncTaskQueue& m_queue;
    // Owning pointers keep finished tasks alive. Otherwise a new task could get the address of a
    // freed one and be taken for already seen.
    std::vector<std::shared_ptr<QueueTask>> m_seen;
};

class CompressActionTest : public test::TaskQueueFixture {
protected:
    // The members below are initialized before this body runs, so the folder, the pane and the
    // listener already exist. The local file system is installed before local() is asked for a
    // file.
    CompressActionTest() {
        test::installLocalFileSystem();
        folder.write("src/notes.txt", "notes");
        folder.write("src/Photos/a.jpg", "jpeg");
        std::filesystem::create_directories(folder / "out");
        // The pane shows the folder the archives go to, which is why a finished archive is
        // expected to reload it.
        pane->list->shown = local()->get(Path::get(folder / "out"));
        window->manager->active = pane;
        queue->addListener(titles);
    }
    // Pairs with the install() in the initializer of answers, so that the next test doesn't meet
    // this one's script.
    ~CompressActionTest() override { ScriptedAnswers::uninstall(); }

    static const std::shared_ptr<LocalFileSystem>& local() { return localFileSystem(); }
    File file(const std::string& name) const { return local()->get(Path::get(folder / name)); }

    // The queue and the caches are captured by copy, but compressors is read through this at each
    // call. A test may therefore fill the list after it made the action, and the action must not
    // outlive the fixture.
    CompressAction action() {
        CompressAction::Environment environment;
        environment.taskQueue = [queue = queue] { return std::shared_ptr<AsyncTaskQueue>(queue); };
        environment.localFileSystem = [caches = caches] { return caches; };
        environment.compressors = [this] { return compressors; };
        environment.completionSound = [] { return std::optional<std::string>("system.copy"); };
        return CompressAction(std::move(environment));
    }
    ActionContext context(ActionArgs::Map args = {}) const {
        return ActionContext(window, pane, nullptr, args);
    }

    // Runs every step and what it hands to the main thread until the queue rests.
    void runQueue() {
        for (int i = 0; i < 1000; ++i) {
            // Main-thread blocks go first, since they may add steps that the count below has to
            // see.
            platform::MainQueue::shared().drain();
            // No pending step isn't rest yet. Moving the clock on by a second lets delayed work
            // come due, and that may queue new steps, so the count is taken again before
            // returning.
            if (steps.pendingCount() == 0) {
                clock->advance(std::chrono::seconds(1));
                platform::MainQueue::shared().drain();
                if (steps.pendingCount() == 0)
                    return;
            }
            steps.runNext();
        }
        // Ends a chain that keeps adding steps after 1000 rounds instead of hanging. FAIL()
        // returns from this method alone, so the calling test goes on to its own checks.
        FAIL() << "the queue did not rest";
    }

    // Must stay ahead of caches, whose path is built from it: members are initialized in the order
    // they are declared.
    test::TempFolder folder;
    // Setting this up doesn't create the folder on disk. The prompt test relies on that to show
    // that no temporary file was made.
    std::shared_ptr<LocalFileSystem> caches =
        std::make_shared<LocalFileSystemImpl>(Path::get(folder / "caches"), LocalFileSystemImpl::Options{});
    std::vector<std::shared_ptr<Compressor>> compressors;
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    std::shared_ptr<TitleListener> titles = std::make_shared<TitleListener>(*queue);
    std::shared_ptr<test::FakeWindow> window = test::FakeWindow::make();
    std::shared_ptr<test::RecordingPane> pane = std::make_shared<test::RecordingPane>();
};

TEST_F(CompressActionTest, ArchiveIsWrittenThroughTheCompressorAndMovedIntoPlace) {
    const auto compressor = std::make_shared<RecordingCompressor>();
    // With two compressors on offer the first one does the work, so the checks below look at that
    // one alone.
    compressors = {compressor, std::make_shared<RecordingCompressor>()};
    const auto destination = file("out/Archive.zip");
    action().compress(WeakActionContext(window, pane, nullptr), {file("src/notes.txt"), file("src/Photos")},
                      destination);
    runQueue();

    EXPECT_EQ(titles->titles, (std::vector<std::string>{"Create temporary file", "Create Zip Archive",
                                                        "Compress", "Compress", "Delete"}));
    // ASSERT rather than EXPECT, because opened[0] is read next.
    ASSERT_EQ(compressor->opened.size(), 1u);
    const auto temporary = Path::get(compressor->opened[0]);
    EXPECT_EQ(temporary.parent().rawValue(), folder / "caches");
    EXPECT_TRUE(temporary.name().starts_with("compress") && temporary.name().ends_with(".zip"));
    // Sources land at the root of the archive under their own names, without the path above them:
    // src/Photos/a.jpg becomes /Photos/a.jpg.
    EXPECT_EQ(compressor->archive->node("/notes.txt")->content(), "notes");
    EXPECT_EQ(compressor->archive->node("/Photos/a.jpg")->content(), "jpeg");

    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "out/Archive.zip"));
    EXPECT_TRUE(namesIn(folder / "caches").empty());
    EXPECT_TRUE(answers->asked.empty());
    // Only the move into place announces its end.
    EXPECT_EQ(player->played(), (std::vector<std::string>{"system.copy"}));
    // The pane showing the folder reloads for the archive it did not list yet.
    using Refreshes = std::vector<std::pair<bool, std::optional<std::string>>>;
    EXPECT_EQ(pane->list->refreshes, (Refreshes{{true, "Archive.zip"}}));
}

TEST_F(CompressActionTest, WithoutACompressorTheArchiveErrorLeavesNothingBehind) {
    action().compress(WeakActionContext(window, pane, nullptr), {file("src/notes.txt")},
                      file("out/notes.txt.zip"));
    runQueue();
    // Stops the test when no alert came, since shown[0] is read next.
    ASSERT_EQ(answers->asked, (std::vector<std::string>{"Can't create a ZIP archive"}));
    EXPECT_NE(answers->shown[0].informativeText.find("No archive writer is installed"), std::string::npos)
        << answers->shown[0].informativeText;
    // The temporary file is made before the lack of a compressor comes to light, so "Delete" still
    // has to run, while no "Compress" is queued.
    EXPECT_EQ(titles->titles,
              (std::vector<std::string>{"Create temporary file", "Create Zip Archive", "Delete"}));
    EXPECT_TRUE(namesIn(folder / "caches").empty());
    EXPECT_TRUE(namesIn(folder / "out").empty());
    EXPECT_TRUE(pane->list->refreshes.empty());
}

TEST_F(CompressActionTest, AnAbortedCopyLeavesNoArchiveAndNoTemporaryFile) {
    const auto compressor = std::make_shared<RecordingCompressor>();
    compressors = {compressor};
    // A source that vanished fails the copy's scan; the default answer aborts it.
    action().compress(WeakActionContext(window, pane, nullptr), {file("src/gone.txt")}, file("out/gone.zip"));
    runQueue();
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(titles->titles, (std::vector<std::string>{"Create temporary file", "Create Zip Archive",
                                                        "Compress", "Delete"}));
    // The archive was already open when the scan failed, so there is a temporary file to clean up.
    EXPECT_EQ(compressor->opened.size(), 1u);
    EXPECT_TRUE(namesIn(folder / "caches").empty());
    EXPECT_TRUE(namesIn(folder / "out").empty());
    EXPECT_TRUE(pane->list->refreshes.empty());
}

TEST_F(CompressActionTest, AnExistingArchiveIsAConflictOfTheMove) {
    compressors = {std::make_shared<RecordingCompressor>()};
    folder.write("out/notes.txt.zip", "older");
    // Unanswered: the conflict's default keeps the older archive.
    action().compress(WeakActionContext(window, pane, nullptr), {file("src/notes.txt")},
                      file("out/notes.txt.zip"));
    runQueue();
    ASSERT_EQ(answers->asked.size(), 1u);
    // The alert names the file being moved, which is the temporary one. Its full name isn't known
    // here, so the check stops at the prefix.
    EXPECT_TRUE(answers->asked[0].starts_with("file exists: compress")) << answers->asked[0];
    EXPECT_EQ(test::readFile(folder / "out/notes.txt.zip"), "older");
    EXPECT_TRUE(namesIn(folder / "caches").empty());
}

TEST_F(CompressActionTest, TargetArgumentSkipsThePromptAndNamesTheArchive) {
    compressors = {std::make_shared<RecordingCompressor>()};
    // Lies beside the folder the pane shows, so the result proves that the argument was followed
    // and not the pane.
    const auto target = folder / "elsewhere.zip";
    // The sources come as a list here and as a plain string in the next test; both forms make the
    // action applicable.
    const ActionArgs::Map args{
        {"src", std::vector<ostrel::AnyLuaValue>{std::string(folder / "src/notes.txt")}},
        {"target", std::string(target)}};
    const auto compress = action();
    ASSERT_TRUE(compress.isApplicable(context(args)));
    compress.apply(context(args));
    runQueue();
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_TRUE(namesIn(folder / "out").empty());
    EXPECT_TRUE(namesIn(folder / "caches").empty());
}

TEST_F(CompressActionTest, ApplicableWithACurrentItemOrSources) {
    const auto compress = action();
    EXPECT_FALSE(compress.isApplicable(context())) << "no current item";
    EXPECT_TRUE(compress.isApplicable(context({{"src", std::string(folder / "src/notes.txt")}})));
    // Nothing to compress: nothing is submitted.
    compress.apply(context());
    EXPECT_EQ(queue->count(), 0);
    EXPECT_EQ(compress.id(), "core.compress");
    EXPECT_EQ(compress.menuName(), "Compress\u2026");
    EXPECT_EQ(compress.shortName(), "Compress");
    EXPECT_EQ(compress.parameters().size(), 2u);
}

TEST_F(CompressActionTest, PromptProposesANameAndStartsOnlyWithText) {
    // Qt needs the application object before the first widget, and being declared first it's also
    // destroyed last.
    test::WidgetApplication app;
    QWidget parent;
    parent.resize(600, 400);
    // Qt counts a child widget as visible only while its ancestors are, and the sheet's visibility
    // is checked below.
    parent.show();
    struct Case {
        std::vector<std::string> sources;
        QString proposed;
    };
    // One source keeps its whole name, extension included, so notes.txt gives notes.txt.zip.
    // Several sources share the fixed name Archive.zip.
    const Case cases[] = {
        {{"src/notes.txt"}, "notes.txt.zip"},
        {{"src/Photos"}, "Photos.zip"},
        {{"src/notes.txt", "src/Photos"}, "Archive.zip"},
    };
    const auto compress = action();
    const WeakActionContext weak(window, pane, nullptr);
    for (const auto& c : cases) {
        std::vector<File> sources;
        for (const auto& name : c.sources)
            sources.push_back(file(name));
        auto box = compress.makePrompt(weak, sources, file("out"));
        EXPECT_EQ(box->defaultValue(), c.proposed);
        EXPECT_EQ(box->topTitle(), "Compress");
        EXPECT_EQ(box->message(), "Zip archive name");
    }

    // Set after the action was made, which works because the environment reads the list when it's
    // asked.
    compressors = {std::make_shared<RecordingCompressor>()};
    auto box = compress.makePrompt(weak, {file("src/notes.txt")}, file("out"));
    box->beginSheet(&parent);
    box->textView()->setText("");
    box->onOkPressedAction();
    EXPECT_TRUE(box->window() && box->window()->isVisible()) << "empty OK keeps the sheet";
    EXPECT_EQ(queue->count(), 0);
    box->onCancelPressedAction();
    EXPECT_EQ(queue->count(), 0) << "Cancel makes no temporary file";
    EXPECT_FALSE(std::filesystem::exists(folder / "caches"));

    // The typed text is taken as it is, relative to the folder.
    box = compress.makePrompt(weak, {file("src/notes.txt")}, file("out"));
    box->beginSheet(&parent);
    box->textView()->setText("packed");
    box->onOkPressedAction();
    runQueue();
    // No extension is added: "packed" gives out/packed and not out/packed.zip.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "out/packed"));
    // Objects given to deleteLater() go only when their events are delivered. No event loop runs
    // here, so the events are sent by hand while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tovra
