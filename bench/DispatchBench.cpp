// Posting a million items to the global queue, empty ones and ones of about 1 µs of work, beside a bare
// mutex-and-condition-variable pool with a thread per core. With --beside-load, a busy thread per core
// runs all the while, as stress(1) would.
#include "Platform/Dispatch/GlobalQueue.h"
#include "bench/BenchRatio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kItems = 1'000'000;

unsigned cores() {
    // hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps every
    // thread count derived from it usable.
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned poolSize() {
    // At least two workers, even on a single core.
    return std::max(2u, cores());
}

// About a microsecond of arithmetic.
void work() {
    // Calibrated once, by the first call; the language makes concurrent first callers wait for it.
    // If the 10,000,000 steps take 20 ms, a step costs 2 ns and rounds becomes 1000 / 2 = 500. The
    // floor of 1 keeps a very slow step from giving an empty loop.
    static const int rounds = [] {
        std::uint64_t x = 1;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10'000'000; ++i) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            benchmark::DoNotOptimize(x);
        }
        const double nanos =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        return std::max(1, static_cast<int>(1000.0 / (nanos / 10'000'000)));
    }();
    std::uint64_t x = 1;
    for (int i = 0; i < rounds; ++i) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        // Keeps the compiler from dropping a loop whose result nobody reads.
        benchmark::DoNotOptimize(x);
    }
}

// One spinning thread per core while it lives.
class BusyLoad {
public:
    BusyLoad() {
        for (unsigned i = 0; i < cores(); ++i)
            m_threads.emplace_back([this] {
                std::uint64_t x = 1;
                // Relaxed is enough: the flag hands over no other data, and a spinner only has to
                // see it eventually.
                while (!m_stop.load(std::memory_order_relaxed)) {
                    x = x * 6364136223846793005u + 1;
                    benchmark::DoNotOptimize(x);
                }
            });
    }
    ~BusyLoad() {
        // Has to come before the joins, since the spinners leave their loop on nothing else.
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::thread> m_threads;
};

// The baseline: one locked deque, a condition variable, fixed threads.
class BarePool {
public:
    explicit BarePool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~BarePool() {
        {
            // Set under the mutex, so that a worker cannot check the condition, miss the change
            // and then sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& t : m_threads)
            t.join();
    }
    void post(std::function<void()> item) {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        m_wake.notify_one();
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The predicate covers spurious wakeups and items posted while no worker was waiting.
            m_wake.wait(lock, [&] { return m_stop || !m_items.empty(); });
            // Empty here means that stop was set. Items still queued at that point are run first,
            // so the destructor drains the deque before its joins return.
            if (m_items.empty())
                return;
            auto item = std::move(m_items.front());
            m_items.pop_front();
            // The item runs unlocked, so that other workers can take items and post can add them
            // meanwhile.
            lock.unlock();
            item();
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_items;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

template <typename Post> void postAndWait(Post post, bool busy) {
    std::atomic<int> left = kItems;
    std::mutex mutex;
    std::condition_variable done;
    for (int i = 0; i < kItems; ++i)
        post([&, busy] {
            if (busy)
                work();
            // fetch_sub returns the value before the subtraction, so only the item that takes the
            // count from 1 to 0 notifies.
            if (left.fetch_sub(1) == 1) {
                std::lock_guard lock(mutex);
                done.notify_one();
            }
        });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return left.load() == 0; });
}

// state.range(0): 1 for items of about 1 µs, 0 for empty ones.
void GlobalQueue(benchmark::State& state) {
    auto& queue = platform::ThreadPool::global();
    for (auto _ : state)
        postAndWait([&](std::function<void()> item) { queue.async(std::move(item)); }, state.range(0) != 0);
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BareThreadPool(benchmark::State& state) {
    // Built outside the timed loop, so that starting and joining the threads is not measured.
    BarePool pool(poolSize());
    for (auto _ : state)
        postAndWait([&](std::function<void()> item) { pool.post(std::move(item)); }, state.range(0) != 0);
    // Three iterations count as 3,000,000 items, from which the library derives items per second.
    state.SetItemsProcessed(state.iterations() * kItems);
}

} // namespace

// Interleaved, so that each pair meets about the same load.
BENCHMARK(GlobalQueue)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BareThreadPool)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Real time, because the items run on other threads while the measuring thread mostly posts and
// sleeps.
BENCHMARK(GlobalQueue)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BareThreadPool)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    // Lives until main returns, so the load covers the calibration and all benchmarks.
    std::unique_ptr<BusyLoad> load;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--beside-load") == 0) {
            load = std::make_unique<BusyLoad>();
            // Closes the gap the flag leaves before the library parses the arguments: of {prog,
            // --beside-load, x}, {prog, x} remains with argc 2.
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    work(); // measures its rounds before the clock runs
    // The names are prefixes of the registered ones, which go on with the iteration and real-time
    // suffixes. A pair left out by a filter has time 0 and prints no ratio.
    return bench::runWithRatios(
        argc, argv, {{"GlobalQueue/0", "BareThreadPool/0", 1.3}, {"GlobalQueue/1", "BareThreadPool/1", 1.3}});
}
