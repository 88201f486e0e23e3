#pragma once

namespace ostrel {
class LuaVirtualMachine;
}

namespace tovra {

// Sets package.preload.socket of the state to the small TCP client the remote debugger module talks
// through: `socket.connect(host, port)` reaches this machine only (localhost, 127.0.0.0/8, ::1) and answers
// a connection with `send(data)`, `receive([pattern])` ("*l" a line, "*a" everything, a number of bytes),
// `settimeout(seconds)` (nil: wait for ever) and `close()`, or nil and a message. Time spent waiting in
// `receive` does not count against the script time limit: the debugger waits on its user.
void preloadDebuggerSocket(ostrel::LuaVirtualMachine& vm);

} // namespace tovra
