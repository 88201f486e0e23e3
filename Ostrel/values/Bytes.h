#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// A byte buffer (the platform's data value): crosses into Lua as a string with every byte kept, zero bytes
// included. A type of its own so that it is never taken for a list of small integers.
struct Bytes {
    std::vector<std::uint8_t> value;

    Bytes() = default;
    explicit Bytes(std::vector<std::uint8_t> bytes) : value(std::move(bytes)) {}
    explicit Bytes(std::string_view bytes) : value(bytes.begin(), bytes.end()) {}
    Bytes(const std::uint8_t* data, std::size_t size) : value(data, data + size) {}

    std::size_t size() const { return value.size(); }
    bool empty() const { return value.empty(); }
    const std::uint8_t* data() const { return value.data(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(value.data()), value.size()}; }
    std::string toString() const { return std::string(view()); }

    bool operator==(const Bytes&) const = default;
};

} // namespace ostrel
