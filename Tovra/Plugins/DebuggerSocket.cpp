/*
 * Gives the Lua debugger module a line-based TCP connection to a debugger on this machine.
 * loadModule() pushes a table of functions and runs the module's script, which hands its own
 * functions to trust() while it loads; from then on connect, send, receive and close answer only
 * those callers. DebuggerConnection owns the descriptor and the bytes received but not yet handed
 * out. Its waits are cut into short polls so that the script's time limit still applies, except
 * while the debugger waits on its user.
 */
#include "Tovra/Plugins/DebuggerSocket.h"

#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/LuaValues.h"
#include "Tovra/Plugins/LuaPluginLoader.h"
#include "Tovra/Plugins/LuaTableFunction.h"
#include "TovraApi/FileModel/Path.h"
#include "Vimbra/HostModules.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tovra {

using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

// Bounds the wait for the connection, during which the calling thread is blocked.
constexpr int kConnectTimeoutMs = 2000;
constexpr const char* kSocketRefused =
    "The debugger's socket is only for the debugger module of tovra.mobdebug";

// Milliseconds between two looks at the time limit while a read waits or takes data in.
constexpr int kTimeCheckMs = 100;
// The most one recv takes, and the free room fill() makes for it beforehand.
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kNotEnoughMemory = "not enough memory";

} // namespace

// The connection of one load of the debugger module, held by the host alone.
class DebuggerConnection {
public:
    // Takes over the descriptor, which is closed with this object; copying is deleted because two
    // owners would close it twice.
    explicit DebuggerConnection(int fd) : m_fd(fd) {}
    ~DebuggerConnection() { close(); }
    DebuggerConnection(const DebuggerConnection&) = delete;
    DebuggerConnection& operator=(const DebuggerConnection&) = delete;

    // May be called repeatedly: −1 marks the connection as closed. The swap gives the buffer's
    // memory back, which clear() need not do.
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        std::string().swap(m_buffer);
    }
    bool isOpen() const { return m_fd >= 0; }

    // Sends everything; a debugger that takes nothing in holds the call no longer than its time limit.
    bool send(LuaVirtualMachine& vm, const std::string& data, std::string& error) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE
            // that could end the process. MSG_DONTWAIT makes a full socket buffer answer EAGAIN,
            // although the descriptor itself is blocking.
            const ssize_t n =
                ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Waits at most 100 ms for room, then looks at the time limit and tries again,
                // whatever poll answered.
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, kTimeCheckMs);
                vimbra::checkScriptTime(vm);
                continue;
            }
            if (n < 0) {
                error = errno == EPIPE || errno == ECONNRESET ? "closed" : std::strerror(errno);
                return false;
            }
            // The system may take only a part: of 100 bytes with 60 taken, the next round sends
            // the 40 from offset 60. After a failure the earlier part may already have gone out.
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Hands out one line without its line end. Bytes after it stay in the buffer for the next
    // call, which may then need no read at all; a failed read likewise leaves an unfinished line
    // there.
    std::optional<std::string> receiveLine(LuaVirtualMachine& vm, std::string& error) {
        std::size_t end;
        // Each part is looked through once.
        std::size_t searched = 0;
        while ((end = m_buffer.find('\n', searched)) == std::string::npos) {
            searched = m_buffer.size();
            // An empty buffer means that no command has begun, so the wait counts as the user's.
            // Once part of a line is there, the rest has to come within the time limit.
            if (!fill(vm, m_buffer.empty(), error))
                return std::nullopt;
        }
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        // Lines ended by CR LF lose both characters, and an empty line comes back as an empty
        // string, not as a failure.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

private:
    // Reads more into the buffer; false with error "closed" or the system's message. The time limit of the
    // running call is paused only while the debugger waits on its user (waitingOnUser); otherwise its error
    // ends the read. More than the state may still hold closes the connection and raises the memory error.
    bool fill(LuaVirtualMachine& vm, bool waitingOnUser, std::string& error) {
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            int ready = 0;
            {
                // Lives only in this block, so the clock runs again before the time check below.
                std::optional<vimbra::ScriptTimePause> pause;
                if (waitingOnUser)
                    pause.emplace(vm);
                do
                    ready = ::poll(&p, 1, waitingOnUser ? -1 : kTimeCheckMs);
                while (ready < 0 && errno == EINTR);
            }
            // Also reached after a poll that ran out with nothing to read; the loop then waits for
            // another 100 ms.
            vimbra::checkScriptTime(vm);
            if (ready > 0)
                break;
            if (ready < 0) {
                error = std::strerror(errno);
                return false;
            }
        }
        const std::size_t size = m_buffer.size();
        const std::size_t available = vimbra::availableMemory(vm);
        // The first test keeps the subtraction from wrapping below zero. With 1,000,000 bytes
        // available, a buffer of up to 934,464 may still take a chunk of 65,536. The connection is
        // closed before the error is raised, so later calls get "closed".
        if (available < kChunkSize || size > available - kChunkSize) {
            close();
            vm.raiseError(ostrel::AnyLuaValue(std::string(kNotEnoughMemory)));
        }
        // Grown by hand: the string's own growth may double past what the state may hold.
        if (size + kChunkSize > m_buffer.capacity()) {
            std::string bigger;
            // Doubles to save copies but asks for no more than is available: size 150,000 and
            // capacity 200,000 want 400,000, and with 300,000 available get 300,000. The check
            // above ensures that this still holds the chunk.
            bigger.reserve(std::min(available, std::max(size + kChunkSize, 2 * m_buffer.capacity())));
            bigger.append(m_buffer);
            m_buffer.swap(bigger);
        }
        // recv writes straight into the string, so it is first lengthened by a full chunk and
        // afterwards cut back to what came. On an error n is −1, and the max keeps the cast from
        // making a huge size of it.
        m_buffer.resize(size + kChunkSize);
        ssize_t n = 0;
        do
            n = ::recv(m_fd, m_buffer.data() + size, kChunkSize, 0);
        while (n < 0 && errno == EINTR);
        m_buffer.resize(size + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) {
            // Zero bytes from a stream socket mean that the other end has finished sending.
            error = n == 0 ? "closed" : std::strerror(errno);
            return false;
        }
        return true;
    }

    int m_fd;
    std::string m_buffer;
};

namespace {

// The key under which the state keeps the debugger module's own functions: the only callers the
// connection's functions answer.
const char kTrustedKey = 0;

// Follows Lua's custom for failures, nil and then a message; 2 is the number of results.
std::int32_t pushFailure(LuaVirtualMachine& vm, const std::string& error) {
    vm.pushNil();
    vm.pushString(error);
    return 2;
}

// Has to come first in a function: the code after it counts on the raised error leaving the call.
void refuseStrangers(LuaVirtualMachine& vm) {
    if (!vimbra::calledByTrusted(vm, &kTrustedKey))
        vm.raiseError(ostrel::AnyLuaValue(std::string(kSocketRefused)));
}

// A socket connected to a loopback address, or -1 with error set.
int connectLoopback(const std::string& host, std::int64_t port, std::string& error) {
    sockaddr_storage address{};
    socklen_t length = 0;
    in_addr v4{};
    in6_addr v6{};
    // Checked before the cast to 16 bits, which would turn 65537 into port 1.
    if (port < 1 || port > 65535) {
        error = "invalid port";
        return -1;
    }
    // The name is compared as text and not looked up. A numeric IPv4 address passes when its top
    // byte, in host order, is 127.
    if (host == "localhost" ||
        (::inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127)) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<std::uint16_t>(port));
        in->sin_addr.s_addr = host == "localhost" ? htonl(INADDR_LOOPBACK) : v4.s_addr;
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) {
        auto* in = reinterpret_cast<sockaddr_in6*>(&address);
        in->sin6_family = AF_INET6;
        in->sin6_port = htons(static_cast<std::uint16_t>(port));
        in->sin6_addr = v6;
        length = sizeof(sockaddr_in6);
    } else {
        error = "only this machine can be reached";
        return -1;
    }
    // Non-blocking so that connect returns at once and the wait can be bounded; close-on-exec
    // keeps programs started later from inheriting the descriptor.
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    if (result < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // A socket also becomes writable when connecting failed, so SO_ERROR decides. A wait
        // without an answer counts as ETIMEDOUT, and errno carries the outcome to the common
        // failure branch.
        result = ::poll(&p, 1, kConnectTimeoutMs) == 1 ? 0 : -1;
        int status = result == 0 ? 0 : ETIMEDOUT;
        socklen_t size = sizeof status;
        if (result == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0))
            result = -1;
        errno = status;
    }
    if (result < 0) {
        // The message is taken before close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Blocking from here on: receive waits with poll.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

DebuggerSocket::DebuggerSocket() = default;
DebuggerSocket::~DebuggerSocket() = default;

// Leaves the table on the stack. The functions hold the socket through shared_from_this(), so it
// must already be owned by a shared_ptr and lives at least as long as they do.
void DebuggerSocket::pushFunctions(LuaVirtualMachine& vm) {
    vm.newTable();
    const auto self = shared_from_this();
    setFunction(vm, "connect", [self](LuaVirtualMachine& state) { return self->connect(state); });
    setFunction(vm, "trust", [self](LuaVirtualMachine& state) { return self->trust(state); });
    setFunction(vm, "send", [self](LuaVirtualMachine& state) -> std::int32_t {
        refuseStrangers(state);
        if (state.getType(1) != LuaType::String)
            state.unexpectedType(1, LuaType::String);
        // Covers both the time before connect and the time after close.
        if (!self->m_connection || !self->m_connection->isOpen())
            return pushFailure(state, "closed");
        std::string error;
        if (!self->m_connection->send(state, state.getData(1).value_or(ostrel::Bytes{}).toString(), error))
            return pushFailure(state, error);
        state.pushBool(true);
        return 1;
    });
    setFunction(vm, "receive", [self](LuaVirtualMachine& state) -> std::int32_t {
        refuseStrangers(state);
        if (!self->m_connection || !self->m_connection->isOpen())
            return pushFailure(state, "closed");
        std::string error;
        const auto line = self->m_connection->receiveLine(state, error);
        // A failed read does not close the connection here; that is left to the module's own
        // close.
        if (!line)
            return pushFailure(state, error);
        state.pushString(*line);
        return 1;
    });
    setFunction(vm, "close", [self](LuaVirtualMachine& state) -> std::int32_t {
        refuseStrangers(state);
        // Closing without a connection, or twice, does nothing. m_connected stays set, so connect
        // is still refused afterwards.
        if (self->m_connection)
            self->m_connection->close();
        return 0;
    });
}

// Works once, and only while the module's script is running; the flag is set before the arguments
// are marked. Every argument is marked as a permitted caller, so the module passes all its
// functions in a single call, and before it connects.
int DebuggerSocket::trust(LuaVirtualMachine& vm) {
    if (!m_loading || m_trusted)
        vm.raiseError(ostrel::AnyLuaValue(std::string(kSocketRefused)));
    m_trusted = true;
    for (std::int32_t i = 1, top = vm.getTop(); i <= top; ++i)
        vimbra::trustCaller(vm, &kTrustedKey, i);
    return 0;
}

int DebuggerSocket::connect(LuaVirtualMachine& vm) {
    refuseStrangers(vm);
    // One successful connection per socket object: m_connected is set only after success, so a
    // refused or timed-out attempt can be repeated.
    if (!m_open || m_connected)
        vm.raiseError(ostrel::AnyLuaValue(std::string(kSocketRefused)));
    if (vm.getType(1) != LuaType::String)
        vm.unexpectedType(1, LuaType::String);
    if (vm.getType(2) != LuaType::Int)
        vm.unexpectedType(2, LuaType::Int);
    std::string error;
    const int fd = connectLoopback(vm.getString(1).value_or(""), vm.getInt(2).value_or(0), error);
    if (fd < 0)
        return pushFailure(vm, error);
    m_connected = true;
    m_connection = std::make_unique<DebuggerConnection>(fd);
    vm.pushBool(true);
    return 1;
}

std::shared_ptr<DebuggerSocket> DebuggerSocket::loadModule(LuaVirtualMachine& vm, const std::string& file) {
    // Read as a plug-in's script is: a regular file only, opened without waiting.
    const auto text = LuaPluginLoader::readScript(Path::get(file));
    if (!text)
        vm.raiseError(ostrel::AnyLuaValue("The debugger module could not be read from " + file));
    auto socket = std::make_shared<DebuggerSocket>();
    socket->pushFunctions(vm);
    // Clears the flag on the way out even when the script ends with a C++ exception, so trust() is
    // refused once loading is over.
    struct Loading {
        DebuggerSocket& socket;
        explicit Loading(DebuggerSocket& s) : socket(s) { socket.m_loading = true; }
        ~Loading() { socket.m_loading = false; }
    } loading(*socket);
    // The leading "@" is Lua's mark for a chunk name that is a file name, as error messages show
    // it.
    vimbra::runHostChunk(vm, *text, "@" + file, 1);
    return socket;
}

} // namespace tovra
