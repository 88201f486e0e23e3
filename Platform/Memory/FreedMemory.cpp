#include "Platform/Memory/FreedMemory.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainTimers.h"

#include <chrono>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {
namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);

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
    if (state.timer.isValid()) {
        state.timer.cancel();
        --state.pending;
    }
    ++state.pending;
    state.timer = runAfter(kQuietTime, [&state] {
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

void limitArenas() {
#ifdef __GLIBC__
    if (!std::getenv("MALLOC_ARENA_MAX"))
        ::mallopt(M_ARENA_MAX, 2);
#endif
}

bool isFreedMemoryReleasePending() {
    return releases().pending > 0;
}

} // namespace platform
