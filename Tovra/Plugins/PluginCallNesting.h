#pragma once

namespace tovra {

// Text of the failure of a call into a plug-in made while too many such calls are running one inside another.
inline constexpr const char* kPluginCallsNestedTooDeeply = "plug-in calls nested too deeply";

// Marks a call from the host into a plug-in's Lua code for its lifetime. Such calls nest when the plug-in
// calls back into the host and the host calls a plug-in again (an action that runs an action, a handler
// that opens a menu whose items come from a plug-in), each level on the main thread's stack. Beyond
// kMaxDepth running calls a new one is refused: the caller reports kPluginCallsNestedTooDeeply instead of
// running it, so that a plug-in that runs itself ends with a logged failure, not with the stack used up.
// Main thread only; every plug-in's calls count towards the same depth.
class PluginCallNesting {
public:
    static constexpr int kMaxDepth = 50;

    PluginCallNesting();
    ~PluginCallNesting();
    PluginCallNesting(const PluginCallNesting&) = delete;
    PluginCallNesting& operator=(const PluginCallNesting&) = delete;

    // True when the call must not run: kMaxDepth calls are running around it.
    bool refused() const { return m_refused; }

private:
    bool m_refused = false;
};

} // namespace tovra
