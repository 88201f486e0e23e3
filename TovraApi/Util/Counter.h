#pragma once

#include <cstdint>

namespace tovra {

// A number that takes a new value whenever the state it watches changes; only changes matter.
class Counter {
public:
    virtual ~Counter() = default;
    virtual std::int64_t counter() const = 0;
};

} // namespace tovra
