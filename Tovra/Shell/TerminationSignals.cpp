#include "Tovra/Shell/TerminationSignals.h"

#include "Platform/Log/Log.h"
#include "Tovra/Plugins/PluginActivity.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <limits>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace tovra {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};
// Written into the watchdog's pipe to stop it; no signal has the number 0.
constexpr unsigned char kStopWatching = 0;

int writeEnd = -1;
int readEnd = -1;
int watchdogWriteEnd = -1;
int watchdogReadEnd = -1;
struct sigaction previous[handledSignals.size()];

extern "C" void onTerminationSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(writeEnd, &number, 1);
    written = ::write(watchdogWriteEnd, &number, 1);
    errno = saved;
}

std::string signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

std::string durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Logs why and ends the process as the signal's default action does.
[[noreturn]] void endProcess(int signal, const std::string& why) {
    platform::logError("Ending the program without its normal termination: " + why);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

// Runs the work before a forced end on a thread of its own, waiting for it a bounded time: a stuck disk must
// not keep the process alive.
void runLastWork(const std::function<void()>& work) {
    if (!work)
        return;
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(TerminationSignals::kLastWorkWait) != std::future_status::ready)
        platform::logError("Termination signals: the work before ending did not finish in time");
}

// The watchdog thread: waits for the first signal, then for the main thread to begin the quit within
// grace and to end it within limit; the same signal again ends the process whenever it comes.
void watch(int readFd, std::shared_ptr<const std::atomic<bool>> begun, std::chrono::milliseconds grace,
           std::chrono::milliseconds limit, std::function<void()> lastWork) {
    // The line names the plug-in code that holds the main thread, if any.
    const auto end = [&](int signal, const std::string& why) {
        const std::string activity = PluginActivity::current();
        runLastWork(lastWork);
        endProcess(signal, activity.empty() ? why : why + "; the main thread was " + activity);
    };
    const std::atomic<bool>& quitBegun = *begun;
    using Clock = std::chrono::steady_clock;
    int first = 0;
    Clock::time_point beginBy;
    Clock::time_point endBy;
    for (;;) {
        int timeout = -1;
        if (first != 0) {
            const auto next = quitBegun ? endBy : std::min(beginBy, endBy);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
            timeout = static_cast<int>(
                std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, std::numeric_limits<int>::max()));
        }
        pollfd waiting{readFd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            platform::logError("Termination signals: the watchdog stopped: poll failed");
            return;
        }
        if (ready == 0) {
            const auto now = Clock::now();
            if (!quitBegun && now >= beginBy)
                end(first, "the main thread did not begin quitting within " + durationText(grace) + " of " +
                               signalName(first));
            if (now >= endBy)
                end(first, "the quit did not end within " + durationText(limit) + " of " + signalName(first));
            continue;
        }
        unsigned char numbers[16];
        const ssize_t count = ::read(readFd, numbers, sizeof numbers);
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = numbers[i];
            if (signal == kStopWatching)
                return;
            if (signal == first)
                end(signal, signalName(signal) + " came again" +
                                (quitBegun ? " during the quit" : ", the main thread not answering"));
            // Another kind counts as part of the first: a session's end sends SIGTERM and SIGHUP together.
            if (first == 0) {
                first = signal;
                beginBy = Clock::now() + grace;
                endBy = Clock::now() + limit;
            }
        }
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent,
                                       std::chrono::milliseconds grace, std::chrono::milliseconds limit,
                                       std::function<void()> beforeForcedEnd)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        platform::logError("Can't watch termination signals: no socket pair");
        return;
    }
    int watchdogEnds[2];
    if (::pipe2(watchdogEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        platform::logError("Can't watch termination signals: no pipe");
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    watchdogReadEnd = watchdogEnds[0];
    watchdogWriteEnd = watchdogEnds[1];
    m_watchdog = std::thread(watch, watchdogReadEnd, m_quitBegun, grace, limit, std::move(beforeForcedEnd));
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &previous[i], nullptr);
    delete m_notifier;
    if (*m_quitBegun) {
        // The quit goes on after the instance (the application's end, the process's exit): the watchdog
        // keeps bounding it to the end of the process, and keeps its pipe.
        m_watchdog.detach();
        for (int* end : {&readEnd, &writeEnd}) {
            ::close(*end);
            *end = -1;
        }
        watchdogReadEnd = -1;
        watchdogWriteEnd = -1;
        return;
    }
    const unsigned char stop = kStopWatching;
    while (::write(watchdogWriteEnd, &stop, 1) < 0 && errno == EINTR) {
    }
    m_watchdog.join();
    for (int* end : {&readEnd, &writeEnd, &watchdogReadEnd, &watchdogWriteEnd}) {
        ::close(*end);
        *end = -1;
    }
}

void TerminationSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t count;
    while ((count = ::read(readEnd, numbers, sizeof numbers)) > 0) {
        // The quit begins: the watchdog lets it run until its limit.
        *m_quitBegun = true;
        for (ssize_t i = 0; i < count; ++i) {
            platform::logInfo("Quitting on " + signalName(numbers[i]));
            m_onSignal(numbers[i]);
        }
    }
}

} // namespace tovra
