#pragma once

#include <memory>

namespace ostrel {
class LuaVirtualMachine;
}

namespace vimbra {

namespace Internal {
struct StateLife;
}

// The descriptors that a state's scripts hold are counted: the io library's files (io.open, io.lines,
// io.input, io.output, io.tmpfile) and pipes (io.popen), and what the host holds for a script (a
// debugger's connection, ScriptDescriptor). A state holds at most kStateDescriptorLimit, and the states
// together at most half of the process's limit of open files and of FD_SETSIZE (the program keeps the rest
// for itself, below the descriptors that select() can take). Past either, an open of the io library fails
// as Lua's fails when the system has no descriptor left: nil, "<name>: Too many open files" and 24
// (io.lines, io.input and io.output raise "cannot open file '<name>' (Too many open files)"). Closing a
// file, its collection and the state's close give its descriptor back.
inline constexpr int kStateDescriptorLimit = 256;

// A descriptor that the host holds for a state's script, counted as the script's until destroyed.
class ScriptDescriptor {
public:
    // Null (with errno EMFILE) when the state or the process may hold no more; for machines of other
    // implementations only the process's count applies.
    static std::unique_ptr<ScriptDescriptor> claim(ostrel::LuaVirtualMachine& vm);
    ~ScriptDescriptor();
    ScriptDescriptor(const ScriptDescriptor&) = delete;
    ScriptDescriptor& operator=(const ScriptDescriptor&) = delete;

private:
    explicit ScriptDescriptor(std::shared_ptr<Internal::StateLife> life) : m_life(std::move(life)) {}
    std::shared_ptr<Internal::StateLife> m_life;
};

// The descriptors the state of vm holds now (0 for machines of other implementations).
int heldDescriptors(ostrel::LuaVirtualMachine& vm);

// The descriptors that every state holds together.
int heldDescriptorsOfAllStates();

} // namespace vimbra
