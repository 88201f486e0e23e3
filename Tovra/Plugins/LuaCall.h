#pragma once

#include "Ostrel/values/AnyLuaValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// How a call into a plug-in's Lua function ended.
struct LuaCallOutcome {
    enum class Kind { Success, Failure, Suspended };
    Kind kind = Kind::Success;
    // The returned values (Success).
    std::vector<ostrel::AnyLuaValue> values;
    // The error value as text (Failure).
    std::string error;
    // A failure because the call was not made (kPluginBusy, kPluginCallsNestedTooDeeply).
    bool refused = false;
};

// Text of the failure of a call into a plug-in whose state is inside a modal host function (an alert).
inline constexpr const char* kPluginBusy = "Plug-in is busy";

// Calls stored function id of the plug-in's state in a fresh coroutine: pushArgs pushes argCount
// arguments on the coroutine. The coroutine is anchored for the call only (an asynchronous member that
// suspends it pins it until it resumes), so the main stack stays as it was. A script that replaced the
// function table gets a failure, never a crash. While the state is inside a modal host function
// (modalDepth > 0) nothing runs and the answer is the failure kPluginBusy; likewise while too many calls
// into plug-ins run one inside another (PluginCallNesting), with kPluginCallsNestedTooDeeply.
// A call that suspended (Suspended) goes on when its asynchronous member has ended; what fails then, and a
// result dropped because the script closed the coroutine, is logged as laterFailure followed by the text
// (the caller's own failure line, "[Action <id>] 'apply()' failed: ").
LuaCallOutcome callAsCoroutine(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                               std::int32_t argCount,
                               const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs,
                               const std::string& laterFailure);

// As above, but a successful call's results are handed to readResults (their count; they are the slots
// 1 … count of the state it gets) while still inside the coroutine, so that reading a returned table may
// run Lua code (metamethods) under the same protection and time limit: a Lua error raised while reading
// is a failure of the call. The outcome's values stay empty.
LuaCallOutcome
callAsCoroutineReading(ostrel::LuaVirtualMachine& main, std::int64_t id, std::int32_t modalDepth,
                       std::int32_t argCount, const std::function<void(ostrel::LuaVirtualMachine&)>& pushArgs,
                       const std::function<void(ostrel::LuaVirtualMachine&, std::int32_t)>& readResults,
                       const std::string& laterFailure);

} // namespace tovra
