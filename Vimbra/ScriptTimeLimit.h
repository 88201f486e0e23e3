#pragma once

#include <chrono>

namespace ostrel {
class LuaVirtualMachine;
}

namespace vimbra {

// A call from the host into a state (a protected or plain call, a resume, script code run for a host read)
// that has run this long on the main thread ends with the Lua error kScriptTooLong, raised in the script
// and reported like any other. A count hook checks the clock every kScriptCheckInterval instructions, long
// pattern matches check it as they go, the state's allocator every MiB, and a tick of the main thread every
// tenth of a second has the next instruction check it. Calls made off the main thread are not limited.
inline constexpr std::chrono::seconds kScriptTimeLimit{10};
inline constexpr int kScriptCheckInterval = 100'000;
inline constexpr const char* kScriptTooLong = "script ran for too long (10 s)";

// Once the program quits, every call into a state on the main thread, running or later, ends at its next
// check as the limit does, with this error: code that a quit returns into (a plug-in's alert that a
// termination signal closed) does not hold the quit. For good.
inline constexpr const char* kScriptStopped = "script stopped: the program is quitting";
void stopScripts();

// Raises the limit's error in the running call of vm when it has passed its deadline or scripts were
// stopped; for host functions that return into the script after waiting on the user. For machines of this
// implementation; others are ignored.
void checkScriptTime(ostrel::LuaVirtualMachine& vm);

// The monotonic clock that the limit reads; tests put a clock of their own in its place (null puts
// steady_clock back).
using ScriptClock = std::chrono::steady_clock::time_point (*)();
void setScriptClock(ScriptClock clock);

// Pushes the host's debug.sethook of a machine of this implementation (nil for others), for the host's
// debugger module: a plug-in's own debug.sethook only clears a hook. Hook functions run in a thread of their
// own, where the limit reaches them.
void pushHostSethook(ostrel::LuaVirtualMachine& vm);

// Marks host code that waits on the user (a modal alert) inside a call into the state: the time it takes
// does not count against the running call's limit, and asynchronous members resume their coroutines only
// after it (isWaitingOnUser()). For machines of this implementation; others are ignored.
class ScriptTimePause {
public:
    explicit ScriptTimePause(ostrel::LuaVirtualMachine& vm);
    ~ScriptTimePause();
    ScriptTimePause(const ScriptTimePause&) = delete;
    ScriptTimePause& operator=(const ScriptTimePause&) = delete;

private:
    void* m_data = nullptr;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace vimbra
