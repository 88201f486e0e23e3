#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ostrel {

class AnyLuaValue;

// How a protected call or a resume failed.
enum class LuaErrorCode {
    RuntimeError,          // every failure that is neither of the other two
    MemoryAllocationError, // the interpreter ran out of memory
    MessageHandlerError,   // the error handler itself failed
};

// Outcome of loading a chunk: cases in the order error, success.
struct LoadError {
    std::string message;
    bool operator==(const LoadError&) const = default;
};
struct LoadSuccess {
    bool operator==(const LoadSuccess&) const = default;
};
using LoadResult = std::variant<LoadError, LoadSuccess>;

// Outcome of a protected call: success with the number of results left on the stack, or the error code
// (the error value is left on the stack).
struct CallSuccess {
    std::int32_t count = 0;
    bool operator==(const CallSuccess&) const = default;
};
struct CallError {
    LuaErrorCode code = LuaErrorCode::RuntimeError;
    bool operator==(const CallError&) const = default;
};
using InvocationResult = std::variant<CallSuccess, CallError>;

// Outcome of a resume: finished, failed, or suspended.
struct ResumeYield {
    bool operator==(const ResumeYield&) const = default;
};
using ResumeResult = std::variant<CallSuccess, CallError, ResumeYield>;

// Collected forms: the values are already off the stack; `values` in stack order, `value` the error
// object that the failed code left.
struct CollectedSuccess;
struct CollectedError;
using CollectedInvocationResult = std::variant<CollectedSuccess, CollectedError>;
using CollectedResumeResult = std::variant<CollectedSuccess, CollectedError, ResumeYield>;

} // namespace ostrel
