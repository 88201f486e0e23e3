/*
 * Checks the object through which a task reports its texts, progress and phase while other threads
 * read them. The tests cover the starting values, which setters call the listener and on which
 * thread, which phases let a task go on, and that a reader running beside a writer sees whole
 * values.
 */
#include "Tovra/Tasks/AsyncTaskContextImpl.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tovra {
namespace {

// The two progress values start differently: the overall one is indeterminate, the one for the
// item is 0. A pending context may continue although it is not running.
TEST(AsyncTaskContextImplTest, ANewContext) {
    const AsyncTaskContextImpl context;
    EXPECT_EQ(context.phase(), AsyncTaskPhase::pending);
    EXPECT_EQ(context.title(), "");
    EXPECT_EQ(context.subtitle(), "");
    EXPECT_EQ(context.progress(), AsyncTaskProgress::indeterminate());
    EXPECT_EQ(context.itemProgress(), AsyncTaskProgress::determinate(0));
    EXPECT_FALSE(context.isRunning());
    EXPECT_TRUE(context.shouldContinue());
}

// Every write of the texts and progress calls the listener, unchanged values too, on the writing thread
// and without the lock (the listener reads the context). The phase and isRunning call nothing.
TEST(AsyncTaskContextImplTest, TheListenerRunsAfterEachWriteOutsideTheLock) {
    std::vector<std::string> calls;
    std::thread::id listenerThread;
    // Declared before it is created because the listener captures the variable by reference and
    // reads the context through it. This works as the constructor does not call the listener.
    std::shared_ptr<AsyncTaskContextImpl> context;
    context = std::make_shared<AsyncTaskContextImpl>([&] {
        listenerThread = std::this_thread::get_id();
        calls.push_back(context->title() + "|" + context->subtitle());
    });
    context->setTitle("Copying");
    context->setTitle("Copying");
    context->setSubtitle("a.txt");
    context->setProgress(AsyncTaskProgress::determinate(0.5));
    context->setItemProgress(AsyncTaskProgress::determinate(0.5));
    context->setPhase(AsyncTaskPhase::running);
    context->setRunning(true);
    // Five entries for seven calls: two equal titles, the subtitle and two progress values. The
    // phase and running flag add none.
    EXPECT_EQ(calls, (std::vector<std::string>{"Copying|", "Copying|", "Copying|a.txt", "Copying|a.txt",
                                               "Copying|a.txt"}));
    EXPECT_EQ(context->phase(), AsyncTaskPhase::running);
    EXPECT_TRUE(context->isRunning());

    // The join comes before the checks, so calls and listenerThread are read without a lock once
    // the other thread has ended.
    std::thread([&] { context->setTitle("Moving"); }).join();
    EXPECT_NE(listenerThread, std::this_thread::get_id());
    EXPECT_EQ(calls.back(), "Moving|a.txt");
}

TEST(AsyncTaskContextImplTest, ShouldContinueUnlessPausedOrAborted) {
    AsyncTaskContextImpl context;
    // An error does not tell the task to stop; just paused and aborted do.
    for (const auto& [phase, expected] : {std::pair{AsyncTaskPhase::pending, true},
                                          {AsyncTaskPhase::running, true},
                                          {AsyncTaskPhase::error, true},
                                          {AsyncTaskPhase::paused, false},
                                          {AsyncTaskPhase::aborted, false}}) {
        context.setPhase(phase);
        EXPECT_EQ(context.shouldContinue(), expected) << static_cast<int>(phase);
    }
}

// One thread writes while another reads: every read is one of the written values, never a mix.
TEST(AsyncTaskContextImplTest, ReadsNeverTear) {
    // The lengths differ widely (200, 3 and 1000), so a text mixed from two writes would match
    // none of the three.
    const std::string texts[] = {std::string(200, 'a'), std::string(3, 'b'), std::string(1000, 'c')};
    for (int round = 0; round < 200; ++round) {
        // Each round has a fresh context, so the reader may also meet the starting values: an
        // empty title and the pending phase.
        std::atomic<int> notified{0};
        AsyncTaskContextImpl context([&] { ++notified; });
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 0; i < 100; ++i) {
                context.setTitle(texts[i % 3]);
                context.setProgress(i % 2 ? AsyncTaskProgress::determinate(0.25)
                                          : AsyncTaskProgress::indeterminate());
                context.setPhase(i % 2 ? AsyncTaskPhase::running : AsyncTaskPhase::paused);
            }
            done = true;
        });
        int reads = 0;
        // The second condition ensures one read even if the writer is done before the loop begins.
        while (!done || reads == 0) {
            const auto title = context.title();
            const auto progress = context.progress();
            const auto phase = context.phase();
            const bool whole =
                (title.empty() || title == texts[0] || title == texts[1] || title == texts[2]) &&
                (progress == AsyncTaskProgress::indeterminate() ||
                 progress == AsyncTaskProgress::determinate(0.25)) &&
                (phase == AsyncTaskPhase::pending || phase == AsyncTaskPhase::running ||
                 phase == AsyncTaskPhase::paused);
            EXPECT_TRUE(whole) << title.size() << " " << progress.value() << " " << static_cast<int>(phase);
            // Leaves the loop but not the test: the writer must still be joined, as destroying a
            // joinable std::thread ends the program.
            if (!whole)
                break;
            ++reads;
        }
        writer.join();
        // 100 titles and 100 progress values make 200 calls; the 100 phase changes call nothing.
        EXPECT_EQ(notified, 200);
    }
}

} // namespace
} // namespace tovra
