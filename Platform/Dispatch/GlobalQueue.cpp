#include "Platform/Dispatch/GlobalQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {
using SteadyClock = std::chrono::steady_clock;
constexpr auto kIdleExit = std::chrono::seconds(10);
// When work has waited this long with no free thread, the threads are taken to be blocked.
constexpr auto kStall = std::chrono::milliseconds(20);
} // namespace

struct ThreadPool::State : std::enable_shared_from_this<ThreadPool::State> {
    struct Entry {
        WorkItem item;
        SteadyClock::time_point queuedAt;
    };

    std::string label;
    unsigned baseThreads = 0;
    unsigned maxThreads = 0;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable exited;
    std::condition_variable
        monitorWake; // apart from `wake`, so a post never wakes the monitor instead of a worker
    std::deque<Entry> items;
    unsigned threads = 0;
    unsigned idle = 0;
    bool monitorRunning = false;
    bool stopping = false;

    void spawn() {
        ++threads;
        std::thread([self = shared_from_this()] { self->loop(); }).detach();
    }

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            const bool extra = threads > baseThreads;
            bool timedOut = false;
            if (extra)
                timedOut = !wake.wait_for(lock, kIdleExit, [&] { return stopping || !items.empty(); });
            else
                wake.wait(lock, [&] { return stopping || !items.empty(); });
            --idle;
            if (items.empty() && (stopping || timedOut)) {
                --threads;
                exited.notify_all();
                return;
            }
            WorkItem item = std::move(items.front().item);
            items.pop_front();
            lock.unlock();
            runWorkItem(item);
            item = nullptr; // release captures outside the lock
            lock.lock();
        }
    }

    // Adds a thread while work waits behind threads that all seem blocked (file I/O, waiting on each
    // other). Runs only while there is work.
    void monitor() {
        std::unique_lock lock(mutex);
        while (!stopping && !items.empty()) {
            monitorWake.wait_for(lock, kStall);
            if (!items.empty() && idle == 0 && threads < maxThreads &&
                SteadyClock::now() - items.front().queuedAt >= kStall)
                spawn();
        }
        monitorRunning = false;
        exited.notify_all();
    }
};

ThreadPool::ThreadPool(std::string label, unsigned baseThreads, unsigned maxThreads)
    : m_state(std::make_shared<State>()) {
    m_state->label = std::move(label);
    m_state->baseThreads = std::max(1u, baseThreads);
    m_state->maxThreads = std::max(m_state->baseThreads, maxThreads);
}

ThreadPool::~ThreadPool() {
    std::unique_lock lock(m_state->mutex);
    m_state->stopping = true;
    m_state->wake.notify_all();
    m_state->monitorWake.notify_all();
    m_state->exited.wait(lock, [&] { return m_state->threads == 0 && !m_state->monitorRunning; });
}

void ThreadPool::async(WorkItem item) {
    {
        std::lock_guard lock(m_state->mutex);
        auto& s = *m_state;
        s.items.push_back({std::move(item), SteadyClock::now()});
        if (s.idle < s.items.size() && s.threads < s.baseThreads)
            s.spawn();
        if (!s.monitorRunning && s.maxThreads > s.baseThreads) {
            s.monitorRunning = true;
            std::thread([state = m_state] { state->monitor(); }).detach();
        }
    }
    m_state->wake.notify_one();
}

std::string ThreadPool::label() const {
    return m_state->label;
}

unsigned ThreadPool::threadCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->threads;
}

ThreadPool& ThreadPool::global() {
    // Never destroyed: work may still be running when the process exits.
    static ThreadPool* pool = [] {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned base = std::max(4u, 2 * cores);
        return new ThreadPool("global", base, std::max(base, 64u));
    }();
    return *pool;
}

} // namespace platform
