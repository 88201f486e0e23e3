#include "Platform/Dispatch/GlobalQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {
constexpr auto kIdleExit = std::chrono::seconds(10);
// How long a thread that ran out of work watches for more before it sleeps: items posted in a burst then
// cost no wake-up each.
constexpr auto kSpin = std::chrono::microseconds(20);

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

struct ThreadPool::State : std::enable_shared_from_this<ThreadPool::State> {
    std::string label;
    unsigned baseThreads = 0;
    unsigned maxThreads = 0;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable exited;
    // Signalled when the last running item ends with nothing queued.
    std::condition_variable quiet;
    std::deque<WorkItem> items;
    // items.size(), readable without the mutex.
    std::atomic<std::size_t> queued = 0;
    // Set while one thread watches `queued` instead of sleeping; one at a time.
    std::atomic<bool> spinning = false;
    unsigned threads = 0;
    // Threads waiting on `wake`, and how many of them have been signalled and not yet taken the mutex.
    unsigned idle = 0;
    unsigned woken = 0;
    // Threads inside a BlockingScope.
    unsigned blocked = 0;
    // Threads running an item.
    unsigned busy = 0;
    bool stopping = false;

    // The pool whose thread this is, for BlockingScope; and how deep its scopes are.
    static thread_local State* current;
    static thread_local unsigned scopeDepth;

    // Threads that take work and do not wait.
    unsigned running() const { return threads - blocked; }

    // Starts a thread when work waits that no idle thread will take and fewer than the base are running.
    // Called with the mutex held.
    void startThreadIfNeeded() {
        if (idle < items.size() && running() < baseThreads && threads < maxThreads) {
            ++threads;
            std::thread([self = shared_from_this()] { self->loop(); }).detach();
        }
    }

    // Whether to signal one more idle thread: only while no thread watches for work and the queued items
    // outnumber the threads already signalled, so that a burst of posts wakes each thread once rather than
    // once per item. A watching thread takes the mutex and looks again when it stops. Called with the mutex
    // held; the caller notifies after unlocking.
    bool claimWake() {
        if (idle > woken && items.size() > woken && !spinning.load(std::memory_order_relaxed)) {
            ++woken;
            return true;
        }
        return false;
    }

    void spinForWork() const {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (unsigned i = 1;; ++i) {
            if (queued.load(std::memory_order_relaxed) > 0)
                return;
            cpuRelax();
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
                return;
        }
    }

    void loop() {
        current = this;
        std::unique_lock lock(mutex);
        for (;;) {
            if (items.empty()) {
                if (stopping)
                    break;
                if (!spinning.exchange(true, std::memory_order_acquire)) {
                    lock.unlock();
                    spinForWork();
                    spinning.store(false, std::memory_order_release);
                    lock.lock();
                    if (!items.empty() || stopping)
                        continue;
                }
                ++idle;
                bool timedOut = false;
                if (running() > baseThreads)
                    timedOut = wake.wait_for(lock, kIdleExit) == std::cv_status::timeout;
                else
                    wake.wait(lock);
                --idle;
                // A spurious or timed-out return may take another thread's signal: that only costs a wake.
                if (woken > 0)
                    --woken;
                if (items.empty() && timedOut)
                    break;
                continue;
            }
            WorkItem item = std::move(items.front());
            items.pop_front();
            queued.store(items.size(), std::memory_order_relaxed);
            // Hands the rest on to an idle thread, off the posting thread's path.
            const bool wakeAnother = claimWake();
            ++busy;
            lock.unlock();
            if (wakeAnother)
                wake.notify_one();
            runWorkItem(item);
            item = nullptr; // release captures outside the lock
            lock.lock();
            if (--busy == 0 && items.empty())
                quiet.notify_all();
        }
        --threads;
        exited.notify_all();
    }
};

thread_local ThreadPool::State* ThreadPool::State::current = nullptr;
thread_local unsigned ThreadPool::State::scopeDepth = 0;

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
    m_state->exited.wait(lock, [&] { return m_state->threads == 0; });
}

void ThreadPool::async(WorkItem item) {
    bool wake = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->items.push_back(std::move(item));
        m_state->queued.store(m_state->items.size(), std::memory_order_relaxed);
        m_state->startThreadIfNeeded();
        wake = m_state->claimWake();
    }
    if (wake)
        m_state->wake.notify_one();
}

bool ThreadPool::waitForIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_state->mutex);
    return m_state->quiet.wait_until(lock, deadline,
                                     [&] { return m_state->busy == 0 && m_state->items.empty(); });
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
        const unsigned base = std::max(2u, std::thread::hardware_concurrency());
        return new ThreadPool("global", base, std::max(base, 64u));
    }();
    return *pool;
}

BlockingScope::BlockingScope() : m_pool(ThreadPool::State::current) {
    if (!m_pool || ThreadPool::State::scopeDepth++ > 0)
        return;
    std::lock_guard lock(m_pool->mutex);
    ++m_pool->blocked;
    m_pool->startThreadIfNeeded();
}

BlockingScope::~BlockingScope() {
    if (!m_pool || --ThreadPool::State::scopeDepth > 0)
        return;
    std::lock_guard lock(m_pool->mutex);
    --m_pool->blocked;
}

} // namespace platform
