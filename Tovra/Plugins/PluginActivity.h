#pragma once

#include <string>

namespace tovra {

// Names the plug-in code the main thread runs, for the line the watchdog logs when it ends a program whose
// main thread does not answer ("…; the main thread was loading the Lua plug-in /…/loop.lua").
// A scope set on the main thread around a plug-in's load or call; scopes nest, the innermost names. current()
// may be read from any thread.
class PluginActivity {
public:
    explicit PluginActivity(std::string what);
    ~PluginActivity();
    PluginActivity(const PluginActivity&) = delete;
    PluginActivity& operator=(const PluginActivity&) = delete;

    // The innermost scope's text; empty outside every scope.
    static std::string current();

private:
    std::string m_outer;
};

} // namespace tovra
