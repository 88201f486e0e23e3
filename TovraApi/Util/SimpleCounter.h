#pragma once

#include "TovraApi/Util/Counter.h"

namespace tovra {

// A counter changed by hand. Used on one thread.
class SimpleCounter final : public Counter {
public:
    std::int64_t counter() const override { return m_counter; }
    void inc() { ++m_counter; }

private:
    std::int64_t m_counter = 0;
};

} // namespace tovra
