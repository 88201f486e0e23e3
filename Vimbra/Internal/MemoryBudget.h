#pragma once

#include <cstddef>

struct lua_State;

namespace vimbra::Internal {

struct StateData;

// What a state of the factory holds, against its limit. Script code may allocate up to the limit,
// where Lua raises its memory error in the running code. Host code outside every call into the state, and
// host code on an error or clean-up path (HostMemoryReserve), may go kHostMemoryReserve past it: what the
// host allocates around a call (the arguments, the coroutine, the traceback of its error) must not fail
// where no protected call would catch the error.
// Every kClockReadBytes that the state allocates, the allocator reads the time limit's clock
// (checkRunningThread): one instruction can do work in proportion to what it allocates without bound (a
// concatenation of long strings), and never meet the count hook in between.
struct MemoryBudget {
    std::size_t used = 0;
    std::size_t limit = 0;
    // Bytes allocated since the allocator last read the clock.
    std::size_t sinceClockRead = 0;
    // Set once the state has its data; null while the state is made.
    StateData* data = nullptr;
};

inline constexpr std::size_t kHostMemoryReserve = std::size_t(16) * 1024 * 1024;
inline constexpr std::size_t kClockReadBytes = std::size_t(1) * 1024 * 1024;

// The allocator of the factory's states; userData is the state's MemoryBudget.
void* cappedAllocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize);

// Marks host code that runs inside a call into the state but must not fail for want of memory (the
// error path of a call): for its lifetime the state's allocations may use the reserve.
class HostMemoryReserve {
public:
    explicit HostMemoryReserve(lua_State* L);
    ~HostMemoryReserve();
    HostMemoryReserve(const HostMemoryReserve&) = delete;
    HostMemoryReserve& operator=(const HostMemoryReserve&) = delete;

private:
    StateData* m_data;
};

} // namespace vimbra::Internal
