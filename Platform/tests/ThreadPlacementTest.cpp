/*
 * Checks where a new thread may run after keepOffCallersCpu, once with its creator allowed two
 * CPUs and once with one. For each case a creator thread narrows its own affinity, starts a worker
 * that waits on a latch, asks for the placement and reads the worker's CPU set back. The results
 * go into locals of the test by reference, and they are compared after the creator has been
 * joined.
 */
#include "Platform/Dispatch/ThreadPlacement.h"

#include <gtest/gtest.h>
#include <latch>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

std::vector<int> cpusOf(const cpu_set_t& set) {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

cpu_set_t setOf(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

} // namespace

// A creator allowed two CPUs starts a thread on the one it is not on; allowed one, it leaves the thread
// there, for a thread kept off every CPU would never run. Either way the thread runs.
TEST(ThreadPlacementTest, ANewThreadIsKeptOffItsCreatorsCpuOnlyWhereAnotherIsAllowed) {
    cpu_set_t process;
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    const std::vector<int> allowed = cpusOf(process);
    // With one CPU the case that expects a move could not be set up, since the creator needs a
    // second CPU to give away.
    if (allowed.size() < 2)
        GTEST_SKIP() << "one CPU only";
    const struct {
        std::vector<int> creatorCpus;
        bool moved;
    } cases[] = {{{allowed[0], allowed[1]}, true}, {{allowed[1]}, false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.creatorCpus.size() << " CPUs allowed");
        bool moved = false;
        std::vector<int> threadCpus;
        bool ran = false;
        std::thread creator([&] {
            const cpu_set_t own = setOf(testCase.creatorCpus);
            // ASSERT leaves just this lambda, before a worker exists; ran then stays false and the
            // test fails below.
            ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof own, &own), 0);
            std::latch go(1);
            std::thread worker([&] {
                // The latch keeps the worker alive until its affinity has been read; a thread that
                // had already ended might have none to report.
                go.wait();
                ran = true;
            });
            moved = keepOffCallersCpu(worker);
            cpu_set_t placed;
            // EXPECT rather than ASSERT: returning here would destroy a joinable std::thread,
            // which terminates the program, and the latch would stay closed.
            EXPECT_EQ(pthread_getaffinity_np(worker.native_handle(), sizeof placed, &placed), 0);
            threadCpus = cpusOf(placed);
            go.count_down();
            worker.join();
        });
        creator.join();
        EXPECT_EQ(moved, testCase.moved);
        EXPECT_TRUE(ran);
        if (testCase.moved) {
            // Of the creator's two CPUs one must remain. Which one depends on where the scheduler
            // ran the creator, so either is accepted.
            ASSERT_EQ(threadCpus.size(), 1u);
            EXPECT_TRUE(threadCpus[0] == allowed[0] || threadCpus[0] == allowed[1]) << threadCpus[0];
        } else {
            EXPECT_EQ(threadCpus, testCase.creatorCpus);
        }
    }
    // A default-constructed std::thread stands for no running thread, so there is nothing to move.
    std::thread done;
    EXPECT_FALSE(keepOffCallersCpu(done));
}
