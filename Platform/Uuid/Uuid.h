#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// A random (version 4) UUID as two 64-bit halves, high half first.
using Uuid = std::array<std::uint64_t, 2>;

Uuid randomUuid();

// The standard upper-case text form, "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX".
std::string uuidText(const Uuid& uuid);

inline std::string randomUuidText() {
    return uuidText(randomUuid());
}

} // namespace platform
