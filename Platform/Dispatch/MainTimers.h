#pragma once

#include "Platform/Dispatch/DispatchQueue.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace platform {

using Clock = std::chrono::steady_clock;

// The source of time for main-queue timers. The real one waits on a thread; FakeClock moves only when told.
class TimerClock {
public:
    virtual ~TimerClock() = default;
    virtual Clock::time_point now() const = 0;
    // Called whenever the earliest due time may have changed; the clock must call MainTimers::fireDue()
    // (from any thread) at or after that time.
    virtual void wake(Clock::time_point earliestDue) = 0;
};

// Cancels its timer when cancel() is called; dropping the handle does not cancel.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();
    bool isValid() const { return static_cast<bool>(m_cancelled); }

private:
    friend class MainTimers;
    explicit TimerHandle(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}
    std::shared_ptr<bool> m_cancelled;
};

// One-shot timers whose items run on the main queue, in due order (ties in scheduling order), never early.
class MainTimers {
public:
    static MainTimers& shared();

    TimerHandle runAfter(Clock::duration delay, WorkItem item);

    // Replaces the clock (the default is the steady clock with a waiting thread). Pending timers are kept
    // and measured against the new clock.
    void installClock(std::shared_ptr<TimerClock> clock);
    Clock::time_point now() const;

    // Posts every due item to the main queue. Called by clocks.
    void fireDue();

    std::size_t pendingCount() const;

private:
    MainTimers();
    struct State;
    std::unique_ptr<State> m_state;
};

inline TimerHandle runAfter(Clock::duration delay, WorkItem item) {
    return MainTimers::shared().runAfter(delay, std::move(item));
}

// A clock for tests: time moves by advance(), which posts the items that became due.
class FakeClock final : public TimerClock {
public:
    Clock::time_point now() const override;
    void wake(Clock::time_point) override {}
    void advance(Clock::duration by);

private:
    std::atomic<Clock::rep> m_ticks{0};
};

} // namespace platform
