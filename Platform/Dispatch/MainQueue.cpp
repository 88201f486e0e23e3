/*
 * Keeps work items in a mutex-guarded deque that other code appends to and the main thread
 * empties. async() adds an item, then signals in two ways: the condition variable for a main
 * thread blocked in runUntil(), and the installed poster for one in an event loop. drain() takes
 * the items out one by one and runs them without the lock.
 */
#include "Platform/Dispatch/MainQueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {
// Until recordMainThread() stores an id this equals no running thread, so isMainThread() is false
// everywhere.
std::atomic<std::thread::id> g_mainThread{};
}

struct MainQueue::State {
    mutable std::mutex mutex;
    std::condition_variable posted;
    std::deque<WorkItem> items;
    Poster poster;
};

MainQueue::MainQueue() : m_state(std::make_unique<State>()) {}

MainQueue& MainQueue::shared() {
    // Never destroyed: items may still be posted from pool threads while the process exits.
    static MainQueue* queue = new MainQueue;
    return *queue;
}

void MainQueue::recordMainThread() {
    g_mainThread.store(std::this_thread::get_id());
}

bool MainQueue::isMainThread() {
    return g_mainThread.load() == std::this_thread::get_id();
}

void MainQueue::installPoster(Poster poster) {
    bool pending;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->poster = std::move(poster);
        pending = !m_state->items.empty();
    }
    // Items queued before there was a poster woke nobody, so one call makes up for them all.
    if (pending && m_state->poster)
        m_state->poster();
}

void MainQueue::async(WorkItem item) {
    Poster poster;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->items.push_back(std::move(item));
        poster = m_state->poster;
    }
    m_state->posted.notify_all();
    if (poster)
        poster();
}

std::size_t MainQueue::drain() {
    std::size_t ran = 0;
    for (;;) {
        WorkItem item;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->items.empty())
                return ran;
            item = std::move(m_state->items.front());
            m_state->items.pop_front();
        }
        // Run unlocked, so the item may itself call async(); the loop then picks that item up too.
        runWorkItem(item);
        ++ran;
    }
}

bool MainQueue::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (predicate())
            return true;
        std::unique_lock lock(m_state->mutex);
        // Only a post ends this wait early: a predicate that turns true without one goes unnoticed
        // until the deadline.
        if (!m_state->posted.wait_until(lock, deadline, [&] { return !m_state->items.empty(); })) {
            lock.unlock();
            drain();
            return predicate();
        }
    }
}

std::size_t MainQueue::pendingCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->items.size();
}

void runOnMainThread(WorkItem item) {
    if (MainQueue::isMainThread())
        item();
    else
        MainQueue::shared().async(std::move(item));
}

} // namespace platform
