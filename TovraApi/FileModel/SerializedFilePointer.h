#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovra {

// The stored form of a file pointer: the id of the provider that made the bytes, and the bytes. Only
// that provider reads them back.
struct SerializedFilePointer {
    std::string providerId;
    std::vector<std::uint8_t> data;

    bool operator==(const SerializedFilePointer&) const = default;
};

} // namespace tovra
