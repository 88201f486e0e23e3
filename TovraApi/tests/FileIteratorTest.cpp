/*
 * Checks the iterators that hand out files one by one and the recursive walks that hand out
 * entries. An iterator is pulled with next() until it gives no value, and toArray() does that
 * pulling for the caller and disposes the flat iterator afterwards, on failure too. Two helper
 * classes make this visible: one counts calls and can fail at a chosen one, the other writes each
 * disposal to a log shared by several walks.
 */
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/CombinedRecursiveFileIterator.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/ErrorFileIterator.h"
#include "TovraApi/FileModel/FactoryBasedFileIterator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/FileModel/SingleRecursiveFileIterator.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tovra {
namespace {

using test::TestFileSystem;

class FileIteratorTest : public testing::Test {
protected:
    // Each call builds a new File on the same file system. The tests rely on files with equal
    // paths comparing equal, and nothing has to exist at the path.
    File file(const std::string& path) { return File(fileSystem, Path::get(path), nullptr); }
    std::vector<File> files(int count) {
        std::vector<File> result;
        for (int i = 0; i < count; ++i)
            result.push_back(file("/f" + std::to_string(i)));
        return result;
    }

    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
};

// Gives its files, failing at one call of next() if asked to; counts its calls.
class CountingIterator final : public FileIterator {
public:
    // failingCall counts from 1. The default 0 never matches, because next() raises the counter
    // before it compares.
    CountingIterator(std::vector<File> files, int failingCall = 0)
        : m_files(std::move(files)), m_failingCall(failingCall) {}

    std::optional<File> next() override {
        ++nextCalls;
        if (nextCalls == m_failingCall)
            throw POSIXErrors::of<EIO>();
        // The index stops at the end, so further calls keep returning no value.
        if (m_index == m_files.size())
            return std::nullopt;
        return m_files[m_index++];
    }
    void dispose() override { ++disposeCalls; }

    int nextCalls = 0;
    int disposeCalls = 0;

private:
    std::vector<File> m_files;
    int m_failingCall;
    std::size_t m_index = 0;
};

TEST_F(FileIteratorTest, ToArrayHonoursTheLimitAndDisposesOnce) {
    struct Case {
        std::int64_t limit;
        int failingCall;
        std::size_t expectedCount; // when it does not fail
        int expectedNextCalls;
    };
    // A limit of zero or less means no limit: three files take four calls, the last one finding
    // the end. With limit 3 the array is full after the third call and no fourth is made, while
    // limit 10 again needs four. In the last two rows the third and the first call throw, which
    // ends the pulling there.
    const Case cases[] = {
        {0, 0, 3, 4}, {-5, 0, 3, 4}, {2, 0, 2, 2}, {3, 0, 3, 3}, {10, 0, 3, 4}, {0, 3, 0, 3}, {2, 1, 0, 1},
    };
    for (const auto& c : cases) {
        CountingIterator iterator(files(3), c.failingCall);
        if (c.failingCall) {
            EXPECT_THROW(iterator.toArray(c.limit), TovraError) << c.limit;
        } else {
            const auto result = iterator.toArray(c.limit);
            ASSERT_EQ(result.size(), c.expectedCount) << c.limit;
            for (std::size_t i = 0; i < result.size(); ++i)
                EXPECT_EQ(result[i], file("/f" + std::to_string(i)));
        }
        EXPECT_EQ(iterator.nextCalls, c.expectedNextCalls) << c.limit;
        // Checked for failing rows as well, so toArray() has to dispose before the error leaves
        // it, and must not do so twice.
        EXPECT_EQ(iterator.disposeCalls, 1) << c.limit;
    }

    ErrorFileIterator failing(POSIXErrors::of<EACCES>());
    try {
        failing.toArray(0);
        FAIL();
    } catch (const TovraError& error) {
        EXPECT_EQ(error, POSIXErrors::of<EACCES>());
    }
    EXPECT_THROW(failing.next(), TovraError) << "fails on every call";
}

TEST_F(FileIteratorTest, ReadyMadeFlatIterators) {
    const auto first = SimpleFileIterator::empty();
    const auto second = SimpleFileIterator::empty();
    // Two calls give two separate objects, unlike EmptyRecursiveFileIterator() further down, whose
    // results compare equal.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->next());
    EXPECT_FALSE(first->next());

    SimpleFileIterator single(file("/one"));
    EXPECT_EQ(single.next(), file("/one"));
    EXPECT_FALSE(single.next());
    EXPECT_FALSE(single.next());

    std::vector<std::string> made;
    // Files are made lazily, one for each next(): nothing is made on construction, and b only at
    // the second call. The lambda holds made by reference, so the vector is declared before the
    // factory and outlives it.
    FactoryBasedFileIterator<std::string> factory({"a", "b"}, [&](const std::string& item) {
        made.push_back(item);
        return file("/" + item);
    });
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(factory.next(), file("/a"));
    EXPECT_EQ(made, std::vector<std::string>{"a"});
    EXPECT_EQ(factory.next(), file("/b"));
    EXPECT_FALSE(factory.next());
    EXPECT_EQ(made, (std::vector<std::string>{"a", "b"}));
}

// A walk of given entries that records its disposals in a shared log.
class LoggingWalk final : public RecursiveFileIterator {
public:
    // The log is kept by reference and must outlive the walk. dispose() has no guard against
    // repetition, so a second disposal would show up as a second entry.
    LoggingWalk(std::string name, std::vector<RecursiveFileIteratorEntry> entries,
                std::vector<std::string>& log)
        : m_name(std::move(name)), m_entries(std::move(entries)), m_log(log) {}

    std::optional<RecursiveFileIteratorEntry> next() override {
        if (m_index == m_entries.size())
            return std::nullopt;
        return m_entries[m_index++];
    }
    void dispose() override { m_log.push_back(m_name); }

private:
    std::string m_name;
    std::vector<RecursiveFileIteratorEntry> m_entries;
    std::vector<std::string>& m_log;
    std::size_t m_index = 0;
};

TEST_F(FileIteratorTest, CombinedWalkConcatenatesAndDisposesOnlyMembersNotRunDry) {
    using Entry = RecursiveFileIteratorEntry;
    std::vector<std::string> log;
    CombinedRecursiveFileIterator all(
        std::make_shared<LoggingWalk>("a", std::vector{Entry::folder(file("/a")), Entry::file(file("/a/x"))},
                                      log),
        std::make_shared<LoggingWalk>("empty", std::vector<Entry>{}, log),
        std::make_shared<LoggingWalk>("b", std::vector{Entry::error(POSIXErrors::of<EIO>())}, log));
    // Draining moves through all three walks in the order given and passes over the empty one. The
    // error entry is returned like any other entry and is not thrown.
    const auto entries = all.toArray();
    EXPECT_EQ(entries, (std::vector{Entry::folder(file("/a")), Entry::file(file("/a/x")),
                                    Entry::error(POSIXErrors::of<EIO>())}));
    EXPECT_TRUE(log.empty()) << "exhausted members are released, not disposed";

    CombinedRecursiveFileIterator two(
        std::make_shared<LoggingWalk>("first", std::vector{Entry::file(file("/1")), Entry::file(file("/2"))},
                                      log),
        std::make_shared<LoggingWalk>("second", std::vector{Entry::file(file("/3"))}, log));
    EXPECT_EQ(two.next(), Entry::file(file("/1")));
    // Only /1 was taken, so the first walk still has /2 and the second was never started. Both are
    // disposed, in the order they were given.
    two.dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FileIteratorTest, SingleAndEmptyWalks) {
    const auto entry = RecursiveFileIteratorEntry::folderError(file("/locked"), POSIXErrors::of<EACCES>());
    SingleRecursiveFileIterator single(entry);
    EXPECT_EQ(single.next(), entry);
    EXPECT_FALSE(single.next());

    // The same object may be handed out again, because it has no position to use up. Draining it
    // once must leave it just as usable for the next caller, hence the repeated toArray().
    EXPECT_EQ(EmptyRecursiveFileIterator(), EmptyRecursiveFileIterator());
    EXPECT_TRUE(EmptyRecursiveFileIterator()->toArray().empty());
    EXPECT_TRUE(EmptyRecursiveFileIterator()->toArray().empty());
}

} // namespace
} // namespace tovra
