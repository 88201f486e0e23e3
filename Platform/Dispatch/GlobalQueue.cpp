#include "Platform/Dispatch/GlobalQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {
constexpr auto kIdleExit = std::chrono::seconds(10);
} // namespace

struct ThreadPool::State : std::enable_shared_from_this<ThreadPool::State> {
    std::string label;
    unsigned baseThreads = 0;
    unsigned maxThreads = 0;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable exited;
    std::deque<WorkItem> items;
    unsigned threads = 0;
    unsigned idle = 0;
    // Threads inside a BlockingScope.
    unsigned blocked = 0;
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

    void loop() {
        current = this;
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            bool timedOut = false;
            if (running() > baseThreads)
                timedOut = !wake.wait_for(lock, kIdleExit, [&] { return stopping || !items.empty(); });
            else
                wake.wait(lock, [&] { return stopping || !items.empty(); });
            --idle;
            if (items.empty() && (stopping || timedOut)) {
                --threads;
                exited.notify_all();
                return;
            }
            WorkItem item = std::move(items.front());
            items.pop_front();
            lock.unlock();
            runWorkItem(item);
            item = nullptr; // release captures outside the lock
            lock.lock();
        }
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
    {
        std::lock_guard lock(m_state->mutex);
        m_state->items.push_back(std::move(item));
        m_state->startThreadIfNeeded();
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
