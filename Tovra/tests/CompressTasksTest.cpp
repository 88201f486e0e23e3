/*
 * Runs the task that creates a temporary file and the task that opens a ZIP file as an archive,
 * and checks their results, their titles and the alerts they raise on failure. The first works in
 * a real folder on disk, the second on a test file system with compressors that record what they
 * were asked to open. Scripted answers stand in for the user: a test queues replies in alerts, and
 * afterwards reads what was asked and shown. With no reply queued, a failing run ends without a
 * result.
 */
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/Operations/CreateTempFileTask.h"
#include "Tovra/Operations/CreateZipArchiveTask.h"
#include "Tovra/tests/RecordingCompressor.h"
#include "Tovra/tests/ScriptedAnswers.h"
#include "Tovra/tests/TaskRunner.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tovra {
namespace {

using test::namesIn;
using test::RecordingCompressor;
using test::ScriptedAnswers;
using test::TestFileSystem;

class CompressTasksTest : public testing::Test {
protected:
    // The answers are installed by a member initialiser, so anew for each test; they are taken
    // away here, before the next test builds its own.
    ~CompressTasksTest() override { ScriptedAnswers::uninstall(); }

    test::TempFolder folder;
    std::shared_ptr<ScriptedAnswers> answers = ScriptedAnswers::install();
    test::TaskRunner runner;
};

TEST_F(CompressTasksTest, TempFileIsNewAndEmptyInTheCachesFolder) {
    const auto caches = folder / "caches";
    // The test doesn't create this folder itself; making it is left to the code under test.
    const auto local =
        std::make_shared<LocalFileSystemImpl>(Path::get(caches), LocalFileSystemImpl::Options{});
    // The same prefix and suffix are used twice, so the two paths can differ only by the part
    // generated between them.
    const auto first = runner.run(CreateTempFileTask{local}, {"compress", ".zip"});
    const auto second = runner.run(CreateTempFileTask{local}, {"compress", ".zip"});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(runner.context.title(), "Create temporary file");
    EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::indeterminate());
    EXPECT_NE(first->path(), second->path());
    for (const auto& file : {*first, *second}) {
        const auto name = file.path().name();
        EXPECT_EQ(file.path().parent().rawValue(), caches);
        EXPECT_TRUE(name.starts_with("compress") && name.ends_with(".zip")) << name;
        // "compress", a UUID, ".zip".
        EXPECT_EQ(name.size(), 8u + 36u + 4u) << name;
        EXPECT_EQ(std::filesystem::file_size(file.path().rawValue()), 0u);
    }
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(CompressTasksTest, TempFileFailureAsksAbortOrRetry) {
    // The caches folder cannot be made while a file stands in its way.
    folder.write("blocked", "x");
    const auto local = std::make_shared<LocalFileSystemImpl>(Path::get(folder / "blocked/caches"),
                                                             LocalFileSystemImpl::Options{});
    // No answer is queued, so the run ends after one alert and gives no file.
    EXPECT_FALSE(runner.run(CreateTempFileTask{local}, {"compress", ".zip"}));
    ASSERT_EQ(answers->asked, (std::vector<std::string>{"Can't create a temporary file"}));
    EXPECT_EQ(answers->shown[0].buttons.size(), 2u) << "Abort and Retry";

    answers->alerts = {ScriptedAnswers::retry()};
    // This runs after the alert is raised and before Retry is returned, so the obstacle is gone
    // when the task tries again. Removing it earlier would let the first attempt succeed, and
    // nothing would be asked.
    answers->beforeAnswer = [&] { std::filesystem::remove(folder / "blocked"); };
    const auto made = runner.run(CreateTempFileTask{local}, {"compress", ".zip"});
    ASSERT_TRUE(made);
    // Exactly one entry shows that the failed attempt left no file behind.
    EXPECT_EQ(namesIn(folder / "blocked/caches"), (std::vector<std::string>{made->path().name()}));
}

TEST_F(CompressTasksTest, ArchiveRootComesFromTheFirstCompressor) {
    const auto fs = TestFileSystem::make();
    fs->addFile("/caches/compress1.zip");
    const auto first = std::make_shared<RecordingCompressor>();
    const auto second = std::make_shared<RecordingCompressor>();
    const auto root = runner.run(CreateZipArchiveTask{{first, second}}, fs->file("/caches/compress1.zip"));
    ASSERT_TRUE(root);
    // The root belongs to the archive handed out by the compressor, not to the file system in
    // which the ZIP file lies. The second compressor is never asked.
    EXPECT_EQ(root->fileSystem(), first->archive);
    EXPECT_EQ(root->path(), Path::root());
    EXPECT_EQ(first->opened, (std::vector<std::string>{"/caches/compress1.zip"}));
    EXPECT_TRUE(second->opened.empty());
    EXPECT_EQ(runner.context.title(), "Create Zip Archive");
    EXPECT_EQ(runner.context.progress(), AsyncTaskProgress::indeterminate());
}

TEST_F(CompressTasksTest, MissingOrFailingCompressorAsksAbortOrRetry) {
    const auto fs = TestFileSystem::make();
    fs->addFile("/compress1.zip");
    const File file = fs->file("/compress1.zip");

    // Gives the button titles of one alert; an index beyond the alerts shown so far throws. Alerts
    // pile up over the three parts of this test, so they are read at 0, 1 and 2.
    const auto buttons = [&](std::size_t index) {
        std::vector<std::string> titles;
        for (const auto& button : answers->shown.at(index).buttons)
            titles.push_back(button.title);
        return titles;
    };
    // None registered: the alert says that no archive writer is installed and offers Abort alone, as a
    // retry could only fail again; Abort ends without a root.
    EXPECT_FALSE(runner.run(CreateZipArchiveTask{}, file));
    ASSERT_EQ(answers->asked, (std::vector<std::string>{"Can't create a ZIP archive"}));
    EXPECT_EQ(answers->shown[0].informativeText,
              "No archive writer is installed: Compress needs a native plug-in that writes ZIP archives.");
    EXPECT_EQ(buttons(0).size(), 1u);
    EXPECT_TRUE(runner.aborted);

    // A compressor that opens no archive is a failure nobody named.
    const auto empty = std::make_shared<RecordingCompressor>();
    // The compressor returns normally here but without an archive. There is no error to quote, so
    // the alert falls back to its general text.
    empty->archive = nullptr;
    EXPECT_FALSE(runner.run(CreateZipArchiveTask{{empty}}, file));
    ASSERT_EQ(answers->shown.size(), 2u);
    EXPECT_NE(answers->shown[1].informativeText.find("Unknown error occurred"), std::string::npos)
        << answers->shown[1].informativeText;
    EXPECT_EQ(buttons(1).size(), 2u) << "a writer's failure may pass: Retry is offered";

    // A compressor that throws once: its error is shown, and Retry opens the same file again.
    const auto compressor = std::make_shared<RecordingCompressor>();
    // One error for one attempt: the first opening throws and the second succeeds. The compressor
    // records both, which is why the same path is expected twice in opened.
    compressor->throws = {POSIXErrors::of<ENOSPC>()};
    answers->alerts = {ScriptedAnswers::retry()};
    const auto root = runner.run(CreateZipArchiveTask{{compressor}}, file);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->fileSystem(), compressor->archive);
    EXPECT_EQ(compressor->opened, (std::vector<std::string>{"/compress1.zip", "/compress1.zip"}));
    ASSERT_EQ(answers->shown.size(), 3u);
    EXPECT_EQ(answers->shown[2].message, "Can't create a ZIP archive");
    // The thrown error has a text of its own, so the general one used for the null archive must
    // not appear.
    EXPECT_EQ(answers->shown[2].informativeText.find("Unknown error occurred"), std::string::npos);
}

} // namespace
} // namespace tovra
