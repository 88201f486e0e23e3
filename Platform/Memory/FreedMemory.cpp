/*
 * Returns freed heap memory to the system after a quiet second and tunes glibc's allocator. A
 * request restarts the main-thread timer; when it fires, the trim runs on the global queue and its
 * end is posted back to the main queue, so the pending count is changed on the main thread only.
 */
#include "Platform/Memory/FreedMemory.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainTimers.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {
namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr int kMappedBlockMinimum = 4 << 20;

// Main thread only.
struct Releases {
    TimerHandle timer;
    int pending = 0;
};

// Never destroyed: a release may still run when the process exits.
Releases& releases() {
    static auto* shared = new Releases;
    return *shared;
}

} // namespace

void releaseFreedMemory() {
    Releases& state = releases();
    // A valid timer has not fired yet, so its request is replaced: three calls within a second
    // leave one pending.
    if (state.timer.isValid()) {
        state.timer.cancel();
        --state.pending;
    }
    ++state.pending;
    state.timer = runAfter(kQuietTime, [&state] {
        // Cleared so that a request made during the trim counts as a new one, not as a
        // replacement.
        state.timer = {};
        globalQueue().async([&state] {
#ifdef __GLIBC__
            ::malloc_trim(0);
#endif
            // Told on the main queue, where a check waiting for it runs.
            mainQueue().async([&state] { --state.pending; });
        });
    });
}

void configureAllocator() {
#ifdef __GLIBC__
    const auto userSet = [](const char* variable, std::string_view tunable) {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        return std::getenv(variable) ||
               (tunables && std::string_view(tunables).find(tunable) != std::string_view::npos);
    };
    if (!userSet("MALLOC_ARENA_MAX", "glibc.malloc.arena_max"))
        ::mallopt(M_ARENA_MAX, 2);
    if (!userSet("MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"))
        ::mallopt(M_MMAP_THRESHOLD, kMappedBlockMinimum);
    if (!userSet("MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"))
        ::mallopt(M_TRIM_THRESHOLD, 2 * kMappedBlockMinimum);
#endif
}

bool isFreedMemoryReleasePending() {
    return releases().pending > 0;
}

} // namespace platform
