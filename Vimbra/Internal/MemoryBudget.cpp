/*
 * Serves a state's memory from the C heap against a byte count kept in its MemoryBudget, and turns
 * down growth past the limit by returning null. HostMemoryReserve raises a counter in the state's
 * data for its lifetime, and cappedAllocate reads that counter on each growth or shrink to choose
 * the limit, so reserves may nest.
 */
#include "Vimbra/Internal/MemoryBudget.h"

#include "Vimbra/Internal/Proxies.h"
#include "Vimbra/Internal/ScriptCall.h"

#include <cstdlib>

namespace vimbra::Internal {

namespace {

// Whether script code is what allocates now: a call into the state runs and no host path holds the
// reserve.
bool scriptAllocates(const MemoryBudget& budget) {
    const StateData* data = budget.data;
    return data && data->scriptCalls > 0 && data->hostReserve == 0;
}

} // namespace

void* cappedAllocate(void* userData, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& budget = *static_cast<MemoryBudget*>(userData);
    // Without a block, Lua passes a kind of object in oldSize, not a size.
    const std::size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        budget.used -= old;
        return nullptr;
    }
    const std::size_t limit = budget.limit + (scriptAllocates(budget) ? 0 : kHostMemoryReserve);
    // used may stand above limit once the reserve has been drawn on; testing that first keeps the
    // subtraction from wrapping.
    if (newSize > old && (budget.used > limit || newSize - old > limit - budget.used))
        return nullptr;
    void* resized = std::realloc(block, newSize);
    if (!resized)
        return nullptr;
    budget.used = budget.used - old + newSize;
    if (newSize > old && (budget.sinceClockRead += newSize) >= kClockReadBytes) {
        budget.sinceClockRead = 0;
        if (budget.data)
            checkRunningThread(*budget.data);
    }
    return resized;
}

HostMemoryReserve::HostMemoryReserve(lua_State* L) : m_data(stateData(L)) {
    if (m_data)
        ++m_data->hostReserve;
}

HostMemoryReserve::~HostMemoryReserve() {
    if (m_data)
        --m_data->hostReserve;
}

} // namespace vimbra::Internal
