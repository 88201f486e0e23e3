#pragma once

#include <memory>
#include <string_view>

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// The small TCP client that a state's debugger module talks through, kept out of the plug-in's reach: the
// module gets it from `require("socket")` while tovra.mobdebug loads the module (package.preload.socket
// and package.loaded.socket are as the script left them afterwards), and it connects only while
// tovra.mobdebug runs, once. `socket.connect(host, port)` reaches this machine only (localhost,
// 127.0.0.0/8, ::1) and answers a connection with `send(data)`, `receive([pattern])` ("*l" a line, "*a"
// everything, a number of bytes), `settimeout(seconds)` (nil: wait for ever) and `close()`, or nil and a
// message; each acts on the connection passed first. What a connection holds counts against the state's
// memory: a read that would take more fails with "not enough memory" and closes it. A read or a send is
// bounded by the time limit of the running call, except while "*l" waits for the first byte of a line: the
// debugger waits on its user for its next command.
class DebuggerSocket : public std::enable_shared_from_this<DebuggerSocket> {
public:
    // Requires the module with the socket within its reach and leaves the module on the stack; a failure
    // is the script's error, as require's.
    void requireModule(ostrel::LuaVirtualMachine& vm, std::string_view name);

    // While it lives, the socket may connect once.
    class Opening {
    public:
        explicit Opening(DebuggerSocket& socket) : m_socket(socket) {
            m_socket.m_open = true;
            m_socket.m_connected = false;
        }
        ~Opening() { m_socket.m_open = false; }
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;

    private:
        DebuggerSocket& m_socket;
    };

private:
    void pushModule(ostrel::LuaVirtualMachine& vm);
    int connect(ostrel::LuaVirtualMachine& vm);

    bool m_open = false;
    bool m_connected = false;
};

} // namespace tovra
