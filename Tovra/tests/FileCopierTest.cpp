/*
 * Runs whole copies and checks what they leave behind, first on a test file system that counts
 * calls and fails on demand, then on real files in a temporary folder. A test takes a FileCopier
 * from its fixture, sets the fields it needs (progress, calls, memo, targetIsNew, durable) before
 * start(), and reads which kind of result comes back. A suspended result carries a state that the
 * test then resumes or disposes. The target's content is compared afterwards, and in most tests a
 * search for hidden copies must find nothing. System calls are steered by copying the standard set
 * and replacing single functions, so the rest still reach the kernel.
 */
#include "Tovra/Operations/FileCopier.h"

#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/tests/LocalFileSystemForTests.h"
#include "Tovra/tests/TempFolder.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Util/Threads.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tovra {
namespace {

using test::TestFileNode;
using test::TestFileSystem;
using test::TestOperation;

// Gives the same answer for whatever pair of files it is asked about. The flag is separate from
// the decision, so a test can combine ask with always and see which of the two counts.
struct FixedStrategy final : FileCopierStrategy {
    explicit FixedStrategy(FileCopierDecision decision, bool always = false)
        : decision(decision), always(always) {}
    bool alwaysReplaces() const override { return always; }
    FileCopierDecision decide(const FileInfo&, const FileInfo&) const override { return decision; }
    FileCopierDecision decision;
    bool always;
};

// The result is shared and const, so a strategy can be swapped on a copier between two starts but
// not changed in place.
std::shared_ptr<const FileCopierStrategy> strategy(FileCopierDecision decision, bool always = false) {
    return std::make_shared<FixedStrategy>(decision, always);
}

// The letters repeat every 23 bytes, a length that does not divide the copier's pieces. 32768 % 23
// is 16, so a piece that is lost, doubled or written at the wrong place shifts the pattern and the
// comparison fails. A different seed gives content that can be told apart at the first byte.
std::string fileBytes(std::size_t size, char seed = 'a') {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(seed + i % 23);
    return text;
}

// Every hidden copy left in the test file system's tree.
std::vector<std::string> temporaries(TestFileSystem& fs, const std::string& folder = "/") {
    // Walks the tree depth first. A folder is entered whether or not its own name matches, so a
    // hidden copy below another one is found too.
    std::vector<std::string> found;
    for (const auto& name : fs.childNames(folder)) {
        // The root already ends in a slash; without this case its children would be looked up as
        // "//name".
        const auto path = folder == "/" ? "/" + name : folder + "/" + name;
        if (isTemporaryCopyName(name))
            found.push_back(path);
        if (fs.node(path)->isFolder()) {
            auto inner = temporaries(fs, path);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    }
    return found;
}

// GoogleTest builds a new fixture for each test, so the tree, the call counts and the reports
// start empty. Tests that loop over cases inside one body have to clear what they compare.
class FileCopierTest : public testing::Test {
protected:
    std::shared_ptr<TestFileSystem> fs = TestFileSystem::make();
    Internal::FileAccessScope access;
    // Pairs of bytes copied and full size, in the order the copier reported them.
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;

    // With the default decision, ask, a Finished result also shows that the target was not there
    // before. The progress function captures the fixture, so the copier must not outlive the test.
    FileCopier copier(std::string_view source, std::string_view target,
                      FileCopierDecision decision = FileCopierDecision::ask, bool always = false) {
        return FileCopier{fs->file(source), fs->file(target), strategy(decision, always),
                          [this](std::int64_t copied, std::int64_t size) {
                              reports.emplace_back(copied, size);
                              return FileCopierProgressFeedback::resume;
                          }};
    }

    // Call this once the copy has ended or its state is disposed: a suspended copy rightly holds
    // two open streams and would fail here.
    void expectClean() {
        EXPECT_EQ(temporaries(*fs), std::vector<std::string>{});
        EXPECT_EQ(fs->unclosedStreamCount(), 0);
    }
};

// The sizes sit around the 32768-byte buffer: nothing, one byte, exactly one buffer, one byte
// more, and several buffers with a rest.
TEST_F(FileCopierTest, CopiesContentModeDatesOwnerAndUserAttributesThroughBuffers) {
    struct Case {
        std::size_t size;
        std::vector<std::int64_t> reported;
    };
    // Progress comes after each piece and never for an empty read: 0 bytes report nothing, and
    // 32768 bytes report once, not a second time at the end of the file. 100000 bytes are three
    // full buffers (98304) and a rest of 1696.
    const Case cases[] = {{0, {}},
                          {1, {1}},
                          {32768, {32768}},
                          {32769, {32768, 32769}},
                          {100000, {32768, 65536, 98304, 100000}}};
    for (const auto& c : cases) {
        // Without the reset the previous case's /dst/f would still be there, and the copy would
        // stop with TargetExists.
        fs->reset();
        reports.clear();
        // The set-user-ID bit is there to be dropped: 04755 keeps only 0755 in the copy.
        auto node = TestFileNode::file(fileBytes(c.size), 04755);
        node.dateModified = 1000;
        node.dateCreated = 900;
        node.ownerId = 7;
        node.groupId = 8;
        // Two name spaces, of which only "user." is carried over; the map comparison below is
        // exact, so a copied "trusted.x" would fail it.
        node.attributes["user.tag"] = {1, 2, 3};
        node.attributes["trusted.x"] = {4};
        fs->add("/src/f", node);
        fs->addFolder("/dst");
        const auto result = copier("/src/f", "/dst/f").start();
        ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr) << c.size;
        EXPECT_EQ(result.as<FileCopierResult::Finished>()->copied, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(fs->content("/dst/f"), fileBytes(c.size));
        const auto copied = *fs->node("/dst/f");
        EXPECT_EQ(copied.permissions, 0755) << "only the permission bits";
        EXPECT_EQ(copied.dateModified, 1000);
        EXPECT_EQ(copied.dateCreated, 900);
        EXPECT_EQ(copied.ownerId, 7u);
        EXPECT_EQ((std::map<std::string, std::vector<std::uint8_t>>{{"user.tag", {1, 2, 3}}}),
                  copied.attributes);
        std::vector<std::int64_t> reported;
        for (const auto& [done, size] : reports) {
            reported.push_back(done);
            EXPECT_EQ(size, static_cast<std::int64_t>(c.size));
        }
        EXPECT_EQ(reported, c.reported);
        expectClean();
    }
}

// The link's text leads to a path that is not in the tree, so a copier that followed it would have
// nothing to read. The text must arrive unchanged, still relative, though the link now lies in
// another folder.
TEST_F(FileCopierTest, ALinkIsRecreatedWithItsTextAndNeverRead) {
    fs->addSymbolicLink("/src/link", "../elsewhere/target");
    fs->addFolder("/dst");
    const auto result = copier("/src/link", "/dst/link").start();
    ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(fs->node("/dst/link")->type, TestFileNode::Type::symbolicLink);
    EXPECT_EQ(fs->node("/dst/link")->linkTarget, "../elsewhere/target");
    EXPECT_EQ(fs->callCount(TestOperation::openInputStream), 0);
    expectClean();
}

// The steps share one tree and depend on their order: skip and ask must leave "old" in place for
// the suffix and replace steps that follow.
TEST_F(FileCopierTest, ExistingTargetsByDecision) {
    fs->addFile("/src/a.txt", "new");
    fs->addFile("/dst/a.txt", "old");
    EXPECT_NE(copier("/src/a.txt", "/dst/a.txt", FileCopierDecision::skip)
                  .start()
                  .as<FileCopierResult::Cancelled>(),
              nullptr);
    EXPECT_EQ(fs->content("/dst/a.txt"), "old");
    const auto asked = copier("/src/a.txt", "/dst/a.txt", FileCopierDecision::ask).start();
    ASSERT_NE(asked.as<FileCopierResult::TargetExists>(), nullptr);
    EXPECT_EQ(asked.as<FileCopierResult::TargetExists>()->target.size, 3);
    EXPECT_EQ(fs->content("/dst/a.txt"), "old");

    // The suffix goes before the extension, so a.txt becomes "a (Copy).txt", and the result names
    // the file that was really written, not the one asked for.
    const auto suffixed = copier("/src/a.txt", "/dst/a.txt", FileCopierDecision::addSuffix).start();
    ASSERT_NE(suffixed.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(suffixed.as<FileCopierResult::Finished>()->target.path().rawValue(), "/dst/a (Copy).txt");
    EXPECT_EQ(fs->content("/dst/a (Copy).txt"), "new");

    // Replacing renames over the old file: it is never deleted first.
    EXPECT_NE(copier("/src/a.txt", "/dst/a.txt", FileCopierDecision::replace)
                  .start()
                  .as<FileCopierResult::Finished>(),
              nullptr);
    EXPECT_EQ(fs->content("/dst/a.txt"), "new");
    EXPECT_EQ(fs->callCount(TestOperation::delete_), 0);
    // The decision is ask, but the strategy says it always replaces, and that wins: the copy
    // finishes without returning the question.
    fs->addFile("/dst/b.txt", "old");
    EXPECT_NE(copier("/src/a.txt", "/dst/b.txt", FileCopierDecision::ask, true)
                  .start()
                  .as<FileCopierResult::Finished>(),
              nullptr);
    EXPECT_EQ(fs->content("/dst/b.txt"), "new");
    expectClean();
}

// The numbered names run from "a (Copy)" through "a (Copy 2)" to "a (Copy 999)". With all 999
// taken the search has to end, and it falls back to TargetExists rather than failing or taking a
// name in use.
TEST_F(FileCopierTest, EveryCandidateTakenAsksInsteadOfAddingASuffix) {
    fs->addFile("/src/a", "new");
    fs->addFile("/dst/a", "old");
    fs->addFile("/dst/a (Copy)");
    for (int i = 2; i <= 999; ++i)
        fs->addFile("/dst/a (Copy " + std::to_string(i) + ")");
    EXPECT_NE(copier("/src/a", "/dst/a", FileCopierDecision::addSuffix)
                  .start()
                  .as<FileCopierResult::TargetExists>(),
              nullptr);
}

// Replacing a file by itself, or the folder it lies in, would destroy the source before or while
// it is read. The refusal has a result of its own, SameFile, so a caller can tell it from a
// failure.
TEST_F(FileCopierTest, ReplacingTheSourceItselfOrAFolderHoldingItIsRefused) {
    fs->addFile("/d/a", "keep");
    fs->addSymbolicLink("/alias", "/d");
    EXPECT_NE(copier("/d/a", "/d/a", FileCopierDecision::replace).start().as<FileCopierResult::SameFile>(),
              nullptr);
    // Here the target is the source's parent folder, and even a strategy that always replaces does
    // not get past the check.
    EXPECT_NE(
        copier("/d/a", "/d", FileCopierDecision::replace, true).start().as<FileCopierResult::SameFile>(),
        nullptr);
    EXPECT_EQ(fs->content("/d/a"), "keep");
    expectClean();
}

// 100000 bytes make four progress calls. The odd ones suspend and the even ones go on, so the copy
// stops after the first and third piece: two suspensions.
TEST_F(FileCopierTest, SuspendKeepsTheStreamsAndResumeGoesOnAtTheSameByte) {
    fs->addFile("/src/f", fileBytes(100000));
    fs->addFolder("/dst");
    int calls = 0;
    auto suspending = copier("/src/f", "/dst/f");
    suspending.progress = [&](std::int64_t, std::int64_t) {
        return ++calls % 2 == 1 ? FileCopierProgressFeedback::suspend : FileCopierProgressFeedback::resume;
    };
    auto result = suspending.start();
    int suspensions = 0;
    while (const auto* suspended = result.as<FileCopierResult::Suspended>()) {
        ++suspensions;
        EXPECT_FALSE(fs->has("/dst/f")) << "nothing under the final name while it is written";
        // One stream reads the source and one writes the hidden copy; both stay open while the
        // copy waits.
        EXPECT_EQ(fs->unclosedStreamCount(), 2);
        // The pointer leads into result, which the next line overwrites. Holding the state in a
        // shared pointer of its own keeps it alive while resume() runs and its result is assigned.
        auto state = suspended->state;
        result = state->resume();
    }
    EXPECT_EQ(suspensions, 2);
    ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(fs->content("/dst/f"), fileBytes(100000));
    // A single opening in the whole test shows that resuming reads on from the open stream instead
    // of starting over and skipping ahead.
    EXPECT_EQ(fs->callCount(TestOperation::openInputStream), 1);
    expectClean();
}

// Two ways to give up halfway: the progress function aborts, which ends the copy as Cancelled, or
// it suspends and the owner of the state disposes it.
TEST_F(FileCopierTest, DisposingOrAbortingLeavesNothingAndTheOldTargetWhole) {
    for (const bool abort : {false, true}) {
        fs->reset();
        fs->addFile("/src/f", fileBytes(100000));
        fs->addFile("/dst/f", "old");
        auto stopping = copier("/src/f", "/dst/f", FileCopierDecision::replace);
        stopping.progress = [&](std::int64_t, std::int64_t) {
            return abort ? FileCopierProgressFeedback::abort : FileCopierProgressFeedback::suspend;
        };
        auto result = stopping.start();
        if (abort) {
            EXPECT_NE(result.as<FileCopierResult::Cancelled>(), nullptr);
        } else {
            ASSERT_NE(result.as<FileCopierResult::Suspended>(), nullptr);
            auto state = result.as<FileCopierResult::Suspended>()->state;
            // A second dispose must do no harm. The result still holds the state when the streams
            // are counted below, so it is dispose() that closes them and not the destructor.
            state->dispose();
            state->dispose();
        }
        EXPECT_EQ(fs->content("/dst/f"), "old");
        expectClean();
    }
}

// Each failure at each moment: the copy fails, the target is absent or old, nothing is left behind.
TEST_F(FileCopierTest, FailuresAtEveryReadWriteAndCloseLeaveNoPartialFile) {
    // One operation to break and the error it gives, which must come back unchanged in the Failed
    // result.
    struct Case {
        TestOperation operation;
        TovraError error;
    };
    const Case cases[] = {
        {TestOperation::write, POSIXErrors::of<ENOSPC>()},
        {TestOperation::read, POSIXErrors::of<EIO>()},
        {TestOperation::closeOutputStream, POSIXErrors::of<EIO>()},
        {TestOperation::writeAttributes, POSIXErrors::of<EIO>()},
        {TestOperation::writeAttribute, POSIXErrors::of<EIO>()},
        {TestOperation::rename, POSIXErrors::of<EIO>()},
    };
    for (const auto& c : cases) {
        for (const bool replacing : {false, true}) {
            // Moves the fault to a later call of the same operation. The content goes in four
            // pieces, so six positions reach past the last one.
            for (int k = 0; k < 6; ++k) {
                fs->reset();
                // The extra attribute gives the writeAttribute case something to fail on.
                auto node = TestFileNode::file(fileBytes(100000));
                node.attributes["user.a"] = {1};
                fs->add("/src/f", node);
                fs->addFolder("/dst");
                if (replacing)
                    fs->addFile("/dst/f", "old");
                fs->failOn(c.operation, std::nullopt, c.error, {k, 1});
                const auto result = copier("/src/f", "/dst/f", FileCopierDecision::replace).start();
                const auto* failed = result.as<FileCopierResult::Failed>();
                // Both results are accepted, because a fault set beyond the last call never
                // strikes. What is not accepted is anything between: a failure leaves the target
                // as it was, and a finish means the whole content.
                if (failed) {
                    EXPECT_EQ(failed->error, c.error);
                    EXPECT_EQ(fs->content("/dst/f"),
                              replacing ? std::optional<std::string>("old") : std::nullopt);
                } else {
                    ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr);
                    EXPECT_EQ(fs->content("/dst/f"), fileBytes(100000));
                }
                // Whatever happens to the target, the source stays whole.
                EXPECT_EQ(fs->content("/src/f"), fileBytes(100000));
                expectClean();
            }
        }
    }
}

// The other file turns up when the output stream is closed: the check for an existing target is
// long past and the content is written, but the copy does not have its final name yet. Only a
// rename that refuses a taken name can notice it.
TEST_F(FileCopierTest, ANewTargetThatAppearedMeanwhileIsNotReplaced) {
    fs->addFile("/src/f", "new");
    fs->addFolder("/dst");
    fs->setCallHook([&](TestOperation operation, const Path&) {
        if (operation == TestOperation::closeOutputStream && !fs->has("/dst/f"))
            fs->addFile("/dst/f", "theirs");
    });
    // Settled as an existing target: asked about, never replaced unasked.
    const auto result = copier("/src/f", "/dst/f").start();
    EXPECT_NE(result.as<FileCopierResult::TargetExists>(), nullptr);
    EXPECT_EQ(fs->content("/dst/f"), "theirs");
    fs->setCallHook({});
    expectClean();
}

// A copy told that its target is new skips the existence check; a target there after all is settled as an
// existing one, never replaced unasked.
TEST_F(FileCopierTest, ATargetTakenDespiteANewFolderIsSettledAsAnExistingOne) {
    // When both flags are false the copy must end some other way, as it does for skip: neither a
    // question nor a finish, and the old content stays.
    struct Case {
        FileCopierDecision decision;
        const char* content;
        bool exists, finished;
    };
    for (const auto& item : {Case{FileCopierDecision::ask, "old", true, false},
                             Case{FileCopierDecision::skip, "old", false, false},
                             Case{FileCopierDecision::replace, "new", false, true}}) {
        SCOPED_TRACE(static_cast<int>(item.decision));
        fs->addFile("/src/f", "new");
        fs->addFile("/dst/f", "old");
        auto copy = copier("/src/f", "/dst/f", item.decision);
        // A promise by the caller that turns out to be wrong. It may save a check but must not
        // cost a file.
        copy.targetIsNew = true;
        const auto result = copy.start();
        EXPECT_EQ(result.as<FileCopierResult::TargetExists>() != nullptr, item.exists);
        EXPECT_EQ(result.as<FileCopierResult::Finished>() != nullptr, item.finished);
        EXPECT_EQ(fs->content("/dst/f"), item.content);
        expectClean();
    }
}

TEST(TemporaryCopyName, HiddenSiblingOfAtMost255Bytes) {
    const auto name = temporaryCopyName("report.pdf");
    EXPECT_TRUE(name.starts_with(".report.pdf."));
    EXPECT_TRUE(name.ends_with(".tovra-part"));
    EXPECT_EQ(name.size(), std::string(".report.pdf.12345678.tovra-part").size());
    EXPECT_TRUE(isTemporaryCopyName(name));
    // The same input gives another name each time, so two copies to one target do not write into
    // the same hidden file.
    EXPECT_NE(temporaryCopyName("report.pdf"), name);
    // Common Linux file systems allow 255 bytes for a name. The 21 bytes added around the original
    // have to fit in, so a name of 255 is cut to 234.
    EXPECT_EQ(temporaryCopyName(std::string(255, 'x')).size(), 255u);
}

// --- Real files ---

class LocalFileCopierTest : public testing::Test {
protected:
    LocalFileCopierTest() { test::installLocalFileSystem(); }

    // Declared before the file system, which takes its caches folder from it. Members are
    // destroyed in reverse order, so the folder also outlives the file system that works in it.
    test::TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});
    Internal::FileAccessScope access;

    File file(const std::string& name) { return fs->get(Path::get(tmp / name)); }

    // Both names are relative to the temporary folder. The progress function is empty, so unless a
    // test sets one the copy runs through without a stop.
    FileCopier copier(const std::string& source, const std::string& target,
                      FileCopierDecision decision = FileCopierDecision::ask) {
        return FileCopier{file(source), file(target), strategy(decision), {}};
    }

    // Searches the whole temporary folder, sources included, so a hidden copy left in the wrong
    // place is found as well.
    std::vector<std::string> leftovers() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path()))
            if (isTemporaryCopyName(entry.path().filename().string()))
                found.push_back(entry.path());
        return found;
    }
};

// Mode, time, attribute and link text are each set to a value that a plain create and write would
// not produce.
TEST_F(LocalFileCopierTest, ExactBitsNanosecondTimeAttributesAndLinks) {
    const auto source = tmp.write("src/f", fileBytes(300000));
    ASSERT_EQ(::chmod(source.c_str(), 0754), 0);
    // The access time is left alone. The odd nanoseconds in the modification time show a copy that
    // keeps only seconds or microseconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // Not every file system takes user attributes; where this one refuses, the attribute check is
    // left out instead of failing.
    const bool xattrs = ::setxattr(source.c_str(), "user.tag", "v1", 2, 0) == 0;
    ASSERT_EQ(::symlink("f", (tmp / "src/link").c_str()), 0);
    std::filesystem::create_directories(tmp / "dst");

    // Under this mask a file created with 0754 would get 0700, so the exact bits can only come
    // from setting the mode explicitly. The mask belongs to the whole process and is put back
    // before the first ASSERT, which would leave the test on failure.
    const auto previous = ::umask(077);
    const auto result = copier("src/f", "dst/f").start();
    const auto linked = copier("src/link", "dst/link").start();
    ::umask(previous);

    ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(test::readFile(tmp / "dst/f"), fileBytes(300000));
    struct stat copied {};
    ASSERT_EQ(::stat((tmp / "dst/f").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mode & 07777, 0754u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
    if (xattrs) {
        // The attribute is stored as two bytes without an end mark; the zeroed buffer supplies it
        // for the string below.
        char value[8] = {};
        EXPECT_EQ(::getxattr((tmp / "dst/f").c_str(), "user.tag", value, sizeof value), 2);
        EXPECT_EQ(std::string(value), "v1");
    }
    ASSERT_NE(linked.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(std::filesystem::read_symlink(tmp / "dst/link"), "f");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Cloning is refused in both rounds, so the copy has to go to copy_file_range. The second round
// refuses that too, which leaves only reading and writing through a buffer.
TEST_F(LocalFileCopierTest, KernelCopyInPiecesAndTheForcedFallbackGiveTheSameBytes) {
    tmp.write("src/f", fileBytes(3 * 1024 * 1024 + 17));
    std::filesystem::create_directories(tmp / "dst");
    for (const bool force : {false, true}) {
        int clones = 0, ranges = 0;
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        calls->clone = [&](int, int) {
            ++clones;
            errno = EOPNOTSUPP;
            return -1;
        };
        // The return type is spelled out because the branches return an int and an ssize_t, which
        // a lambda cannot reconcile by itself. Null offsets make the kernel use and advance the
        // positions of both descriptors, so each call goes on where the last one ended.
        calls->copyFileRange = [&, force](int in, int out, std::size_t size) -> ssize_t {
            ++ranges;
            if (force) {
                errno = EXDEV;
                return -1;
            }
            return ::copy_file_range(in, nullptr, out, nullptr, size, 0);
        };
        auto copy = copier("src/f", force ? "dst/fallback" : "dst/kernel");
        copy.calls = calls;
        std::vector<std::int64_t> reported;
        copy.progress = [&](std::int64_t done, std::int64_t) {
            reported.push_back(done);
            return FileCopierProgressFeedback::resume;
        };
        ASSERT_NE(copy.start().as<FileCopierResult::Finished>(), nullptr);
        EXPECT_EQ(test::readFile(force ? tmp / "dst/fallback" : tmp / "dst/kernel"),
                  fileBytes(3 * 1024 * 1024 + 17));
        // A refusal is final for this copy: the clone is asked once, not again for each piece.
        EXPECT_EQ(clones, 1);
        // The size of the first report tells which way was taken: 32768 bytes through the buffer,
        // 1 MiB by the kernel.
        if (force) {
            EXPECT_EQ(ranges, 1);
            EXPECT_EQ(reported.front(), 32768);
        } else {
            // 3 MiB and 17 bytes need three full pieces and a short one. More calls are allowed,
            // since the kernel may copy less than asked and a last call may only find the end.
            EXPECT_GE(ranges, 4);
            EXPECT_EQ(reported.front(), 1 << 20);
        }
    }
    // With the system's own calls: a clone where the file system shares extents, else the kernel copy.
    ASSERT_NE(copier("src/f", "dst/plain").start().as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(test::readFile(tmp / "dst/plain"), fileBytes(3 * 1024 * 1024 + 17));
}

// A new local file has no name at all while it is written: a suspended copy shows nothing in the
// folder, a name taken meanwhile fails the copy with EEXIST and keeps that file, and a disposed copy
// leaves nothing.
TEST_F(LocalFileCopierTest, NewFileIsUnnamedUntilWhole) {
    tmp.write("src/f", fileBytes(3 * 1024 * 1024));
    std::filesystem::create_directories(tmp / "dst");
    // The iterator lists dot files too, so an empty result rules out a hidden copy as well as the
    // target itself.
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / "dst"))
            found.push_back(entry.path().filename());
        return found;
    };
    // The disposed round goes first because it leaves the folder empty; the other one ends with a
    // file named f in it.
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "name taken meanwhile" : "disposed");
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        // A clone would bring the whole content over in one step. Refusing it makes the copy go in
        // pieces, so it can be suspended after the first.
        calls->clone = [](int, int) {
            errno = EOPNOTSUPP;
            return -1;
        };
        auto copy = copier("src/f", "dst/f");
        copy.calls = calls;
        int pieces = 0;
        copy.progress = [&pieces](std::int64_t, std::int64_t) {
            return ++pieces == 1 ? FileCopierProgressFeedback::suspend : FileCopierProgressFeedback::resume;
        };
        const auto started = copy.start();
        ASSERT_NE(started.as<FileCopierResult::Suspended>(), nullptr);
        const auto state = started.as<FileCopierResult::Suspended>()->state;
        EXPECT_EQ(names(), std::vector<std::string>{});
        if (taken) {
            // Takes the name while the finished part of the copy is still unnamed. The decision is
            // ask, so the resumed copy has to come back with the question.
            tmp.write("dst/f", "other");
            // Then settled as an existing target.
            const auto result = state->resume();
            EXPECT_NE(result.as<FileCopierResult::TargetExists>(), nullptr);
            EXPECT_EQ(test::readFile(tmp / "dst/f"), "other");
            EXPECT_EQ(names(), std::vector<std::string>{"f"});
        } else {
            state->dispose();
            EXPECT_EQ(names(), std::vector<std::string>{});
        }
    }
}

// The same for an unnamed file, whose link refuses the taken name.
TEST_F(LocalFileCopierTest, ATargetTakenDespiteANewFolderIsSettledAsAnExistingOne) {
    tmp.write("src/f", fileBytes(100000));
    tmp.write("dst/f", "old");
    auto copy = copier("src/f", "dst/f");
    copy.targetIsNew = true;
    const auto asked = copy.start();
    EXPECT_NE(asked.as<FileCopierResult::TargetExists>(), nullptr);
    EXPECT_EQ(test::readFile(tmp / "dst/f"), "old");

    // The same copier is started a second time, with the wrong promise of a new target still set;
    // only the strategy differs, and now the old file may be replaced.
    copy.strategy = strategy(FileCopierDecision::replace);
    ASSERT_NE(copy.start().as<FileCopierResult::Finished>(), nullptr);
    EXPECT_EQ(test::readFile(tmp / "dst/f"), fileBytes(100000));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Another copy to the same target, run in the instant the first one's file has its hidden name: its
// clean-up of stale hidden files leaves that file alone, both copies finish, and the one that ends last wins.
TEST_F(LocalFileCopierTest, AnotherCopyToTheSameTargetLeavesARunningCopysHiddenFileAlone) {
    tmp.write("src/first", fileBytes(100000, 'a'));
    tmp.write("src/second", fileBytes(50000, 'b'));
    tmp.write("dst/f", "old");
    bool secondFinished = false;
    auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
    // Called at the moment the first copy's unnamed file gets its hidden name, which is the only
    // point where the second copy can be run between naming and renaming.
    calls->linkDescriptor = [&](int fd, int folder, const char* name) {
        int linked = FileCopierSystemCalls::standard()->linkDescriptor(fd, folder, name);
        // Where the kernel refuses to name the descriptor directly, the file is named through
        // /proc here. Left to the copier, that would happen outside this function and the second
        // copy would never run. The follow flag is needed because the entry in /proc is itself a
        // symbolic link.
        if (linked != 0 && errno == ENOENT)
            linked = ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), folder, name,
                              AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            EXPECT_TRUE(isTemporaryCopyName(name)) << name;
            // This copier uses the standard calls, so it does not come back into this function.
            // Its result is a temporary, and only whether the pointer is null is kept.
            secondFinished = copier("src/second", "dst/f", FileCopierDecision::replace)
                                 .start()
                                 .as<FileCopierResult::Finished>();
        }
        return linked;
    };
    auto first = copier("src/first", "dst/f", FileCopierDecision::replace);
    first.calls = calls;
    const auto result = first.start();
    const auto* failed = result.as<FileCopierResult::Failed>();
    // The description is read only when the check fails, as GoogleTest evaluates the streamed text
    // on failure alone; on success the pointer is null.
    EXPECT_EQ(failed, nullptr) << failed->error.description();
    EXPECT_NE(result.as<FileCopierResult::Finished>(), nullptr);
    EXPECT_TRUE(secondFinished);
    // The second copy ran entirely inside the first, so the first renames last and its content
    // stays.
    EXPECT_EQ(test::readFile(tmp / "dst/f"), fileBytes(100000, 'a'));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A refused clone is not tried again for the next file between the same device and target folder.
TEST_F(LocalFileCopierTest, ARefusedCloneIsAskedOncePerPlace) {
    tmp.write("src/f", fileBytes(5000));
    std::filesystem::create_directories(tmp / "a");
    std::filesystem::create_directories(tmp / "b");
    int clones = 0;
    auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
    calls->clone = [&](int, int) {
        ++clones;
        errno = EOPNOTSUPP;
        return -1;
    };
    // The copies of one task share a memo; it carries what one of them learned to the next.
    const auto memo = std::make_shared<FileCopierMemo>();
    for (const auto* target : {"a/1", "a/2", "a/3", "b/1", "b/2"}) {
        auto copy = copier("src/f", target);
        copy.calls = calls;
        copy.memo = memo;
        ASSERT_NE(copy.start().as<FileCopierResult::Finished>(), nullptr);
        EXPECT_EQ(test::readFile(tmp / target), fileBytes(5000));
    }
    // Five copies into two folders: a/1 and b/1 each ask once, and the other three already know
    // the answer. The refusal is remembered per folder, since another folder may lie on another
    // file system.
    EXPECT_EQ(clones, 2);
}

// A kernel that will not name a descriptor itself (ENOENT before Linux 6.10 without CAP_DAC_READ_SEARCH):
// the file is named through /proc, and the next copies of the task go that way at once. Files of one
// folder share its open descriptor, and a file into another folder lands there, not in the first.
TEST_F(LocalFileCopierTest, AnUnnamedFileIsNamedThroughProcWhereTheKernelRefuses) {
    tmp.write("src/f", fileBytes(5000));
    std::filesystem::create_directories(tmp / "a");
    std::filesystem::create_directories(tmp / "b");
    int refusals = 0;
    auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
    calls->linkDescriptor = [&](int, int, const char*) {
        ++refusals;
        errno = ENOENT;
        return -1;
    };
    const auto memo = std::make_shared<FileCopierMemo>();
    for (const auto* target : {"a/1", "a/2", "b/1"}) {
        auto copy = copier("src/f", target);
        copy.calls = calls;
        copy.memo = memo;
        ASSERT_NE(copy.start().as<FileCopierResult::Finished>(), nullptr) << target;
        EXPECT_EQ(test::readFile(tmp / target), fileBytes(5000));
    }
    // Only a/1 tries the direct way. Unlike a refused clone, this refusal also holds for the other
    // folder, so b/1 does not ask again.
    EXPECT_EQ(refusals, 1);
    // A set, because the order in which a folder lists its entries is not defined.
    auto names = [&](const char* folder) {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp / folder))
            found.insert(entry.path().filename());
        return found;
    };
    EXPECT_EQ(names("a"), (std::set<std::string>{"1", "2"}));
    EXPECT_EQ(names("b"), std::set<std::string>{"1"});
}

// The folders a task's copies hold open, removed and made again meanwhile: the next copy reads and
// writes where the paths lead now, and so does a copy suspended while its target folder went.
TEST_F(LocalFileCopierTest, FoldersRemovedAndMadeAgainAreOpenedAnew) {
    tmp.write("src/a", "old a");
    std::filesystem::create_directories(tmp / "dst");
    const auto memo = std::make_shared<FileCopierMemo>();
    // Starts a copy that shares the memo with the ones before it, so folders opened earlier may be
    // used again.
    auto start = [&](const char* source, const char* target,
                     std::function<FileCopierProgressFeedback(std::int64_t, std::int64_t)> progress = {}) {
        auto copy = copier(source, target);
        copy.memo = memo;
        copy.progress = std::move(progress);
        return copy.start();
    };
    ASSERT_NE(start("src/a", "dst/a").as<FileCopierResult::Finished>(), nullptr);

    // A descriptor kept from the first copy now belongs to a deleted folder. Going by it would
    // miss the new source or write to a place that no path reaches.
    std::filesystem::remove_all(tmp / "src");
    std::filesystem::remove_all(tmp / "dst");
    tmp.write("src/a", "new a");
    std::filesystem::create_directories(tmp / "dst");
    ASSERT_NE(start("src/a", "dst/b").as<FileCopierResult::Finished>(), nullptr);
    // "new a" rather than "old a" shows that the source folder was looked up again, not only the
    // target's.
    EXPECT_EQ(test::readFile(tmp / "dst/b"), "new a");

    tmp.write("src/big", fileBytes(3 * 1024 * 1024));
    int pieces = 0;
    const auto suspended = start("src/big", "dst/big", [&pieces](std::int64_t, std::int64_t) {
        return ++pieces == 1 ? FileCopierProgressFeedback::suspend : FileCopierProgressFeedback::resume;
    });
    ASSERT_NE(suspended.as<FileCopierResult::Suspended>(), nullptr);
    // The suspended copy has its content but no name in the folder yet. When it goes on, it has to
    // be named in the folder that stands at the path now.
    std::filesystem::remove_all(tmp / "dst");
    std::filesystem::create_directories(tmp / "dst");
    ASSERT_NE(suspended.as<FileCopierResult::Suspended>()->state->resume().as<FileCopierResult::Finished>(),
              nullptr);
    EXPECT_EQ(test::readFile(tmp / "dst/big"), fileBytes(3 * 1024 * 1024));
}

// Copies files of every mode one after another into one folder, with one memo, under two umasks: each
// keeps its exact bits and owner, whatever the first one taught of what the folder gives a new file. With
// otherGroup the folder is set-group-ID and of another group, and the sources have several owners. A
// source of mode 0000 is copied by root only; an ordinary user's copy of it fails with the refusal and
// leaves no target.
void copyEachIntoOneFolder(test::TempFolder& tmp, const std::function<FileCopier(const std::string&)>& copier,
                           bool otherGroup) {
    const bool root = ::geteuid() == 0;
    // Root may read a file whatever its mode says. For anyone else the owner's read bit decides,
    // and 0000 is the only mode in the list without it.
    const auto readable = [&](std::uint16_t mode) { return root || (mode & 0400) != 0; };
    // What a new file gets by itself is 0666 less the mask: 0644 under 022 and 0600 under 077. The
    // modes differ from file to file, so a copier that took the first file's result for granted
    // would give later ones the wrong bits.
    const std::vector<std::uint16_t> modes = {0644, 0755, 0600, 0666, 0444, 0000, 0777, 0640};
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        std::filesystem::remove_all(tmp / "src");
        std::filesystem::remove_all(tmp / "dst");
        std::filesystem::create_directories(tmp / "dst");
        if (otherGroup) {
            // New files in a set-group-ID folder take the folder's group, here 1. The sources
            // belong to group 0 or 2, so the inherited group is wrong for all of them and has to
            // be corrected.
            ASSERT_EQ(::chown((tmp / "dst").c_str(), 0, 1), 0);
            ASSERT_EQ(::chmod((tmp / "dst").c_str(), 02777), 0);
        }
        // A fresh memo for each mask, as the folder is made anew and what it gives a new file
        // depends on the mask.
        const auto memo = std::make_shared<FileCopierMemo>();
        const auto previous = ::umask(mask);
        for (std::size_t i = 0; i < modes.size(); ++i) {
            const auto name = "f" + std::to_string(i);
            const auto source = tmp.write("src/" + name, name);
            // The mask also applies to the sources as they are written, so their modes are set
            // explicitly afterwards.
            ASSERT_EQ(::chmod(source.c_str(), modes[i]), 0);
            // Owners 0:0, 2:2, 0:0, ...
            if (otherGroup) {
                ASSERT_EQ(::chown(source.c_str(), i % 2 ? 2 : 0, i % 2 ? 2 : 0), 0);
            }
            auto copy = copier(name);
            copy.memo = memo;
            const auto result = copy.start();
            if (readable(modes[i])) {
                EXPECT_NE(result.as<FileCopierResult::Finished>(), nullptr) << name;
            } else {
                const auto* failed = result.as<FileCopierResult::Failed>();
                ASSERT_NE(failed, nullptr) << name;
                // The refusal to open the source must be reported as it is, and the check further
                // down makes sure that no empty target was left for it.
                EXPECT_EQ(failed->error, POSIXErrors::of<EACCES>()) << name;
            }
        }
        ::umask(previous);
        for (std::size_t i = 0; i < modes.size(); ++i) {
            const auto name = "f" + std::to_string(i);
            if (!readable(modes[i])) {
                EXPECT_FALSE(std::filesystem::exists(tmp / ("dst/" + name))) << name;
                continue;
            }
            struct stat source {
            }, copied{};
            ASSERT_EQ(::stat((tmp / ("src/" + name)).c_str(), &source), 0);
            ASSERT_EQ(::stat((tmp / ("dst/" + name)).c_str(), &copied), 0);
            // Masks off the file type and keeps the set-ID and sticky bits in the comparison, so a
            // bit picked up from the folder would show.
            EXPECT_EQ(copied.st_mode & 07777, modes[i]) << name;
            EXPECT_EQ(copied.st_uid, source.st_uid) << name;
            EXPECT_EQ(copied.st_gid, source.st_gid) << name;
        }
    }
}

TEST_F(LocalFileCopierTest, EachFileOfAFolderGetsItsOwnBitsAndOwner) {
    copyEachIntoOneFolder(
        tmp, [&](const std::string& name) { return copier("src/" + name, "dst/" + name); }, false);
}

TEST_F(LocalFileCopierTest, EachFileOfASetGroupIdFolderOfAnotherGroupGetsItsOwnBitsAndOwner) {
    // Only root can give files to other users; without that the setup would fail rather than the
    // copier.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: gives the folder and the sources to other owners";
    copyEachIntoOneFolder(
        tmp, [&](const std::string& name) { return copier("src/" + name, "dst/" + name); }, true);
}

TEST_F(LocalFileCopierTest, AFailingFsyncFailsTheCopyAndKeepsTheOldTarget) {
    // An existing target is needed for this test: a copy to a new name does not sync and would
    // never meet the error.
    tmp.write("src/f", "new");
    tmp.write("dst/f", "old");
    auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
    // The content is written in full by now and only its way to the disk fails. Renaming it over
    // the old file anyway could lose both after a crash.
    calls->fsync = [](int) {
        errno = EIO;
        return -1;
    };
    auto copy = copier("src/f", "dst/f", FileCopierDecision::replace);
    copy.calls = calls;
    const auto result = copy.start();
    ASSERT_NE(result.as<FileCopierResult::Failed>(), nullptr);
    EXPECT_EQ(result.as<FileCopierResult::Failed>()->error, POSIXErrors::of<EIO>());
    EXPECT_EQ(test::readFile(tmp / "dst/f"), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Syncs only where a crash could cost data: the content before it replaces an old file, and content and
// folder before a move deletes its source. A new name, also one invented beside an existing file, syncs
// nothing.
TEST_F(LocalFileCopierTest, SyncsOnlyReplacementsAndMoves) {
    struct Case {
        const char* name;
        bool existing;
        FileCopierDecision decision;
        bool durable;
        int fileSyncs;
        int folderSyncs;
    };
    // The content is synced when an old file is replaced or the copy is durable, the folder only
    // when it is durable. The source is written once for all rows, since a durable copy does not
    // delete it; that is left to the move.
    const Case cases[] = {
        {"new", false, FileCopierDecision::ask, false, 0, 0},
        {"suffix", true, FileCopierDecision::addSuffix, false, 0, 0},
        {"replace", true, FileCopierDecision::replace, false, 1, 0},
        {"move-new", false, FileCopierDecision::ask, true, 1, 1},
        {"move-replace", true, FileCopierDecision::replace, true, 1, 1},
    };
    tmp.write("src/f", "new");
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string target = std::string("dst/") + item.name;
        if (item.existing)
            tmp.write(target, "old");
        else
            std::filesystem::create_directories(tmp / "dst");
        int fileSyncs = 0;
        int folderSyncs = 0;
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        // Sorts the calls by what the descriptor stands for, a folder or a file, and still does
        // the real sync.
        calls->fsync = [&](int fd) {
            struct stat record {};
            ::fstat(fd, &record);
            ++(S_ISDIR(record.st_mode) ? folderSyncs : fileSyncs);
            return ::fsync(fd);
        };
        auto copy = copier("src/f", target, item.decision);
        copy.calls = calls;
        copy.durable = item.durable;
        const auto result = copy.start();
        ASSERT_NE(result.as<FileCopierResult::Finished>(), nullptr);
        const auto& placed = result.as<FileCopierResult::Finished>()->target;
        // Reads the file the result names, which for the suffix case is not the path asked for.
        EXPECT_EQ(test::readFile(placed.path().fileSystemRepresentation().data()), "new");
        if (item.decision == FileCopierDecision::addSuffix) {
            EXPECT_NE(placed, file(target));
            EXPECT_EQ(test::readFile(tmp / target), "old");
        }
        EXPECT_EQ(fileSyncs, item.fileSyncs);
        EXPECT_EQ(folderSyncs, item.folderSyncs);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A child whose files may not grow beyond 64 KiB replaces a file with a larger one: EFBIG, and the old
// file stays byte for byte.
TEST_F(LocalFileCopierTest, FileSizeLimitFailsWithEfbigAndKeepsTheOldFile) {
    tmp.write("src/big", fileBytes(1 << 20));
    tmp.write("dst/big", fileBytes(5000, 'k'));
    // The limit applies to a whole process, and an ordinary user cannot raise the hard limit
    // again, so it is set in a child and the other tests keep theirs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Exceeding the limit normally kills the process with SIGXFSZ. With the signal ignored,
        // the write returns EFBIG instead and the copier can clean up.
        const rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto calls = std::make_shared<FileCopierSystemCalls>(*FileCopierSystemCalls::standard());
        // Keeps the copy on the path that writes the bytes, where the limit of 64 KiB is met long
        // before the end of the 1 MiB source.
        calls->clone = [](int, int) {
            errno = EOPNOTSUPP;
            return -1;
        };
        auto copy = copier("src/big", "dst/big", FileCopierDecision::replace);
        copy.calls = calls;
        const auto result = copy.start();
        // The child answers by its exit status, 0 for the expected error. It leaves through _exit
        // so that no destructors run; otherwise it would delete the temporary folder the parent
        // still needs.
        const auto* failed = result.as<FileCopierResult::Failed>();
        ::_exit(failed && failed->error == POSIXErrors::of<EFBIG>() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has not exited, so a crash or an unhandled SIGXFSZ counts as a
    // failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test::readFile(tmp / "dst/big"), fileBytes(5000, 'k'));
    // The child skipped its destructors, so a hidden file can only be gone because the copy
    // removed it before returning its result.
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

} // namespace
} // namespace tovra
