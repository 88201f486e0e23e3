#pragma once

#include "Tovra/State/DefaultsJson.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tovra {

// Test failures show values in their stored JSON form.
inline void PrintTo(const DefaultsValue& value, std::ostream* stream) {
    *stream << DefaultsJson::encode(value).dump();
}

} // namespace tovra
