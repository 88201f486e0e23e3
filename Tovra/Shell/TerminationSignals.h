#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace tovra {

// SIGTERM, SIGINT and SIGHUP end the program, through its normal termination when the main thread answers
// and at once when it does not. The handler only writes the signal's number into two pipes: the main
// thread's event loop reads one, logs the signal and calls onSignal, which begins the quit; a watchdog
// thread reads the other. The watchdog logs why and ends the process by the signal when the main thread has
// not read the signal within grace of it (something holds the main thread: a plug-in's call, a command it
// waits for), when the quit has not ended limit after the signal (whatever holds it), or when the same
// signal comes again, before or during the quit. Once the quit has begun the watchdog outlives the
// instance and bounds the program's end to the process's exit. Another kind of signal after the first
// changes nothing: a session's end sends SIGTERM and SIGHUP at once. One instance at a time; the previous
// dispositions come back when it is destroyed. onSignal must not run a modal event loop. Before the watchdog
// ends the process it runs beforeForcedEnd on its own thread (the editors' texts: the main thread may be
// held), waiting for it at most kLastWorkWait.
class TerminationSignals final : public QObject {
public:
    static constexpr std::chrono::milliseconds kGrace{3000};
    static constexpr std::chrono::milliseconds kLimit{8000};
    static constexpr std::chrono::milliseconds kLastWorkWait{2000};

    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr,
                                std::chrono::milliseconds grace = kGrace,
                                std::chrono::milliseconds limit = kLimit,
                                std::function<void()> beforeForcedEnd = {});
    ~TerminationSignals() override;

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    // Set once the main thread has read a signal: the quit has begun. Shared with the watchdog.
    std::shared_ptr<std::atomic<bool>> m_quitBegun = std::make_shared<std::atomic<bool>>(false);
    QSocketNotifier* m_notifier = nullptr;
    std::thread m_watchdog;
};

} // namespace tovra
