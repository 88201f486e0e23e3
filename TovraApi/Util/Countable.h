#pragma once

#include <cstdint>

namespace tovra {

// Something with a number of elements.
class Countable {
public:
    virtual ~Countable() = default;
    virtual std::int64_t count() const = 0;

    bool isEmpty() const { return count() == 0; }
    bool isNotEmpty() const { return count() > 0; }
};

} // namespace tovra
