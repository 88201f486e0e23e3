#pragma once

#include <cstdint>
#include <string>

namespace tovra {

// Formats file dates and sizes for display.
class Metrics {
public:
    virtual ~Metrics() = default;

    // seconds: whole seconds since 1970-01-01 UTC; the text is in the local time zone.
    virtual std::string formatDate(std::int64_t seconds) const = 0;
    virtual std::string formatSize(std::int64_t bytes) const = 0;
};

} // namespace tovra
