/*
 * Holds one-shot timers in a map ordered by due time and moves them to the main queue when a clock
 * says so. runAfter() stores a timer and tells the clock the earliest due time through wake(); the
 * clock later calls fireDue(), which posts what is due and wakes the clock again for the next one.
 * wake() is called after the timer mutex is released, and the steady clock's thread lets go of its
 * own mutex before fireDue(), so neither lock is awaited while the other is held.
 */
#include "Platform/Dispatch/MainTimers.h"

#include "Platform/Dispatch/MainQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

void TimerHandle::cancel() {
    if (m_cancelled)
        *m_cancelled = true; // read and written on the main thread only
}

namespace {

// The steady clock, with one thread that sleeps until the earliest due time.
class SteadyTimerClock final : public TimerClock {
public:
    Clock::time_point now() const override { return Clock::now(); }

    void wake(Clock::time_point earliestDue) override {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach(); // the clock lives as long as the process
        }
        m_due = earliestDue;
        m_changed.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_due == Clock::time_point::max()) {
                m_changed.wait(lock);
                continue;
            }
            const auto due = m_due;
            // True means wake() put in another time, so the wait starts again with that one; false
            // means `due` has come.
            if (m_changed.wait_until(lock, due, [&] { return m_due != due; }))
                continue;
            // Reset before firing: fireDue() calls wake() with the next due time, which a later
            // reset would erase.
            m_due = Clock::time_point::max();
            lock.unlock();
            MainTimers::shared().fireDue();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Clock::time_point m_due = Clock::time_point::max();
    bool m_started = false;
};

// One for the process: its thread outlives any installing and replacing of clocks.
std::shared_ptr<TimerClock> steadyClock() {
    static auto* clock = new std::shared_ptr<TimerClock>(std::make_shared<SteadyTimerClock>());
    return *clock;
}

} // namespace

struct MainTimers::State {
    struct Key {
        Clock::time_point due;
        // Breaks ties: of two timers due at the same tick, number 3 sorts before number 4. It also
        // keeps the keys distinct, so emplace() does not drop a timer.
        std::uint64_t sequence;
        bool operator<(const Key& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };
    struct Timer {
        WorkItem item;
        std::shared_ptr<bool> cancelled;
    };

    mutable std::mutex mutex;
    std::map<Key, Timer> timers;
    std::uint64_t nextSequence = 0;
    std::shared_ptr<TimerClock> clock = steadyClock();
};

MainTimers::MainTimers() : m_state(std::make_unique<State>()) {}

MainTimers& MainTimers::shared() {
    static MainTimers* timers = new MainTimers; // never destroyed, like the main queue
    return *timers;
}

TimerHandle MainTimers::runAfter(Clock::duration delay, WorkItem item) {
    auto cancelled = std::make_shared<bool>(false);
    std::shared_ptr<TimerClock> clock;
    Clock::time_point earliest;
    {
        std::lock_guard lock(m_state->mutex);
        clock = m_state->clock;
        // A negative delay counts as zero. Even then the item waits for fireDue(), so under a
        // FakeClock it stays pending until the next advance().
        const auto due = clock->now() + std::max(delay, Clock::duration::zero());
        m_state->timers.emplace(State::Key{due, m_state->nextSequence++},
                                State::Timer{std::move(item), cancelled});
        earliest = m_state->timers.begin()->first.due;
    }
    clock->wake(earliest);
    return TimerHandle(std::move(cancelled));
}

void MainTimers::installClock(std::shared_ptr<TimerClock> clock) {
    bool pending;
    Clock::time_point earliest{};
    {
        std::lock_guard lock(m_state->mutex);
        // Null brings back the steady clock.
        m_state->clock = clock ? std::move(clock) : steadyClock();
        clock = m_state->clock;
        pending = !m_state->timers.empty();
        if (pending)
            earliest = m_state->timers.begin()->first.due;
    }
    if (pending)
        clock->wake(earliest);
}

Clock::time_point MainTimers::now() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->clock->now();
}

void MainTimers::fireDue() {
    std::shared_ptr<TimerClock> clock;
    std::optional<Clock::time_point> next;
    {
        std::lock_guard lock(m_state->mutex);
        clock = m_state->clock;
        // Time comes from the installed clock, so a call by a replaced one posts nothing early.
        const auto now = clock->now();
        auto& timers = m_state->timers;
        while (!timers.empty() && timers.begin()->first.due <= now) {
            auto node = timers.extract(timers.begin());
            // Posted under the lock so that concurrent calls can't mix up the order; the poster
            // therefore runs with it held and must not call MainTimers. The flag is read when the
            // item runs, so cancel() still works after posting.
            MainQueue::shared().async([timer = std::move(node.mapped())] {
                if (!*timer.cancelled)
                    timer.item();
            });
        }
        if (!timers.empty())
            next = timers.begin()->first.due;
    }
    if (next)
        clock->wake(*next);
}

// Cancelled timers count until they fall due.
std::size_t MainTimers::pendingCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->timers.size();
}

Clock::time_point FakeClock::now() const {
    return Clock::time_point(Clock::duration(m_ticks.load()));
}

void FakeClock::advance(Clock::duration by) {
    m_ticks.fetch_add(by.count());
    MainTimers::shared().fireDue();
}

} // namespace platform
