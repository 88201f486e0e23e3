#pragma once

#include <memory>
#include <string>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

class DebuggerConnection;

// The connection of one load of the debugger module, which Tovra reads from its own file and runs itself,
// never through a plug-in's require, package tables or searchers. The module gets the connection's
// functions as its chunk's argument: `connect(host, port)` (true, or nil and a message; this machine only:
// localhost, 127.0.0.0/8, ::1), `send(text)`, `receive()` (a line), `close()` and `trust(...)`. They act on
// the one connection that this load holds in the host and answer only the module's own functions, which
// the module hands to trust() while its chunk runs, where no script code can run; a call from anything
// else (the plug-in's code, pcall, a coroutine's body) raises. No Lua value is the connection, so none can
// be reached through the hook, upvalues or the registry. It connects only while tovra.mobdebug runs, once.
// What a connection holds counts against the state's memory: a read that would take more fails with "not
// enough memory" and closes it. A read or a send is bounded by the time limit of the running call, except
// while a read waits for the first byte of a line: the debugger waits on its user for its next command.
class DebuggerSocket : public std::enable_shared_from_this<DebuggerSocket> {
public:
    DebuggerSocket();
    ~DebuggerSocket();
    DebuggerSocket(const DebuggerSocket&) = delete;
    DebuggerSocket& operator=(const DebuggerSocket&) = delete;

    // Reads the module from file and runs it with a new socket, leaving the module on the stack and
    // giving the socket; a failure is the script's error.
    static std::shared_ptr<DebuggerSocket> loadModule(ostrel::LuaVirtualMachine& vm, const std::string& file);

    // While it lives, the socket may connect once.
    class Opening {
    public:
        explicit Opening(DebuggerSocket& socket) : m_socket(socket) { m_socket.m_open = true; }
        ~Opening() { m_socket.m_open = false; }
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

    private:
        DebuggerSocket& m_socket;
    };

private:
    void pushFunctions(ostrel::LuaVirtualMachine& vm);
    int connect(ostrel::LuaVirtualMachine& vm);
    int trust(ostrel::LuaVirtualMachine& vm);

    std::unique_ptr<DebuggerConnection> m_connection;
    bool m_loading = false;
    bool m_trusted = false;
    bool m_open = false;
    bool m_connected = false;
};

} // namespace tovra
