#pragma once

#include "Platform/tests/WaitLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace platform::test {

// Ends the test program with a message when the code in its scope is still running after the limit. It
// catches a call that hangs or runs for minutes; it says nothing about how fast the call is, so keep the
// limit far above any run on a busy or sanitized build.
class HangGuard {
public:
    // Twice the limit of a wait for a condition: a guard never ends a test whose waits have not run out.
    static constexpr std::chrono::milliseconds defaultLimit = 2 * platform::test::waitLimit;

    explicit HangGuard(std::string what, std::chrono::milliseconds limit = defaultLimit)
        : m_what(std::move(what)), m_watcher([this, limit] { watch(limit); }) {}

    ~HangGuard() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_one();
        m_watcher.join();
    }

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void watch(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        if (m_finished.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "Hang guard: %s still runs after %lld ms\n", m_what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watcher;
};

} // namespace platform::test
