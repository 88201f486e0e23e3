// Posting empty items to the global queue, beside a bare std::thread pool of the same size.
#include "Platform/Dispatch/GlobalQueue.h"
#include "bench/BenchRatio.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kItems = 1'000'000;

unsigned poolSize() {
    return std::max(4u, 2 * std::max(1u, std::thread::hardware_concurrency()));
}

// The baseline: one locked deque, a condition variable, fixed threads.
class BarePool {
public:
    explicit BarePool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { loop(); });
    }
    ~BarePool() {
        {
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
            m_wake.wait(lock, [&] { return m_stop || !m_items.empty(); });
            if (m_items.empty())
                return;
            auto item = std::move(m_items.front());
            m_items.pop_front();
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

template <typename Post> void postAndWait(Post post) {
    std::atomic<int> left = kItems;
    std::mutex mutex;
    std::condition_variable done;
    for (int i = 0; i < kItems; ++i)
        post([&] {
            if (left.fetch_sub(1) == 1) {
                std::lock_guard lock(mutex);
                done.notify_one();
            }
        });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return left.load() == 0; });
}

void GlobalQueue(benchmark::State& state) {
    auto& queue = platform::ThreadPool::global();
    for (auto _ : state)
        postAndWait([&](std::function<void()> item) { queue.async(std::move(item)); });
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BareThreadPool(benchmark::State& state) {
    BarePool pool(poolSize());
    for (auto _ : state)
        postAndWait([&](std::function<void()> item) { pool.post(std::move(item)); });
    state.SetItemsProcessed(state.iterations() * kItems);
}

} // namespace

BENCHMARK(GlobalQueue)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BareThreadPool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"GlobalQueue", "BareThreadPool"}});
}
