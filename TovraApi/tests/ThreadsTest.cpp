/*
 * Checks two helpers: a per-thread mark telling that file access is allowed while a callable runs,
 * and a lock taken on an object's pointer. The mark has to nest, come back to its earlier value on
 * return or throw, and stay unseen by other threads. The lock has to be reentrant, keep other
 * threads out, and be the same one that a container's dispose takes.
 */
#include "TovraApi/Util/Threads.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Util/MutableDisposableContainer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tovra {
namespace {

TEST(ThreadsTest, FileAccessMarkNestsAndRestores) {
    ASSERT_EQ(fileAccessAllowedMark(), std::nullopt);
    const int result = allowFileAccessInMainThread([] {
        EXPECT_EQ(fileAccessAllowedMark(), true);
        // Leaving the inner scope must bring back the outer value, true, and not clear the mark.
        allowFileAccessInMainThread([] { EXPECT_EQ(fileAccessAllowedMark(), true); });
        EXPECT_EQ(fileAccessAllowedMark(), true);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(fileAccessAllowedMark(), std::nullopt);
}

TEST(ThreadsTest, FileAccessMarkIsRestoredAfterAThrowAndTheErrorPassesUnchanged) {
    try {
        allowFileAccessInMainThread(
            [] { allowFileAccessInMainThread([] { throw GenericErrors::interrupted(); }); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, GenericErrors::interrupted());
    }
    EXPECT_EQ(fileAccessAllowedMark(), std::nullopt);
}

TEST(ThreadsTest, FileAccessMarkIsPerThread) {
    allowFileAccessInMainThread([] {
        // Starts as false so that nullopt below can only come from the new thread's own reading.
        std::optional<bool> seen = false;
        std::thread([&] { seen = fileAccessAllowedMark(); }).join();
        EXPECT_EQ(seen, std::nullopt);
    });
    assertFileAccessAllowed(); // a check point only: never throws
}

TEST(ThreadsTest, SynchronizedIsReentrant) {
    int object = 0;
    // The same thread takes the lock twice; a lock that is not reentrant would hang here.
    const int value = synchronized(&object, [&] { return synchronized(&object, [] { return 7; }); });
    EXPECT_EQ(value, 7);
}

TEST(ThreadsTest, SynchronizedExcludesOtherThreads) {
    int object = 0;
    long total = 0; // not atomic: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                synchronized(&object, [&] { ++total; });
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 20000 increments; an update lost to a race would leave less.
    EXPECT_EQ(total, 80000);
}

TEST(ThreadsTest, SynchronizedOnAContainerHoldsOffItsDispose) {
    auto container = std::make_shared<MutableDisposableContainer>();
    std::atomic<bool> disposed = false;
    container->add([&] { disposed = true; });
    std::thread disposer;
    synchronized(container.get(), [&] {
        disposer = std::thread([&] { container->dispose(); });
        // Gives the disposer time to reach the lock. Joining must wait until synchronized has
        // returned, since the disposer cannot finish while the lock is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(disposed);
    });
    disposer.join();
    EXPECT_TRUE(disposed);
}

} // namespace
} // namespace tovra
