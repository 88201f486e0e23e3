/*
 * Takes the CPU the caller is running on out of the caller's allowed set and gives the rest to the
 * thread as its affinity.
 */
#include "Platform/Dispatch/ThreadPlacement.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

bool keepOffCallersCpu(std::thread& thread) {
    if (!thread.joinable())
        return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    // With a single allowed CPU, removing it would leave an empty set, so nothing is changed.
    if (here < 0 || here >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    CPU_CLR(here, &allowed);
    return pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed) == 0;
}

} // namespace platform
