#pragma once

#include "Ostrel/values/AnyLuaValue.h"

#include <exception>
#include <optional>
#include <utility>
#include <variant>

namespace ostrel {

// What a host function that may fail gives back to Lua: its result, or the failure it threw. Lua receives
// two values, the failure first: (nil, result) or (failure, nil).
struct CallableResult {
    struct Value {
        std::optional<AnyLuaValue> value; // nil when absent
    };
    struct Error {
        std::exception_ptr error;
    };

    std::variant<Value, Error> result;

    static CallableResult value(std::optional<AnyLuaValue> value) { return {Value{std::move(value)}}; }
    static CallableResult error(std::exception_ptr error) { return {Error{std::move(error)}}; }
};

} // namespace ostrel
