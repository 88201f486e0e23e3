#include "Tovra/Plugins/DebuggerSocket.h"

#include "Ostrel/values/LuaValues.h"
#include "Tovra/Plugins/LuaTableFunction.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tovra {

using ostrel::LuaType;
using ostrel::LuaVirtualMachine;

namespace {

constexpr int kConnectTimeoutMs = 2000;

class DebuggerConnection {
public:
    explicit DebuggerConnection(int fd) : m_fd(fd) {}
    ~DebuggerConnection() { close(); }
    DebuggerConnection(const DebuggerConnection&) = delete;
    DebuggerConnection& operator=(const DebuggerConnection&) = delete;

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const { return m_fd >= 0; }
    // Milliseconds for poll: -1 waits for ever.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    std::optional<std::size_t> send(const std::string& data, std::string& error) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno == EPIPE || errno == ECONNRESET ? "closed" : std::strerror(errno);
                return std::nullopt;
            }
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }

    // Reads more into the buffer; false with error "closed" or "timeout" or the system's message.
    bool fill(std::string& error) {
        pollfd p{m_fd, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&p, 1, m_timeoutMs);
        while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            error = "timeout";
            return false;
        }
        char chunk[4096];
        ssize_t n = 0;
        do
            n = ::recv(m_fd, chunk, sizeof chunk, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            error = n == 0 ? "closed" : std::strerror(errno);
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    std::optional<std::string> receiveLine(std::string& error) {
        std::size_t end;
        while ((end = m_buffer.find('\n')) == std::string::npos)
            if (!fill(error))
                return std::nullopt;
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    std::optional<std::string> receiveBytes(std::size_t count, std::string& error) {
        while (m_buffer.size() < count)
            if (!fill(error))
                return std::nullopt;
        std::string bytes = m_buffer.substr(0, count);
        m_buffer.erase(0, count);
        return bytes;
    }

    std::string receiveAll() {
        std::string error;
        while (fill(error)) {
        }
        return std::exchange(m_buffer, {});
    }

private:
    int m_fd;
    int m_timeoutMs = -1;
    std::string m_buffer;
};

// A socket connected to a loopback address, or -1 with error set.
int connectLoopback(const std::string& host, std::int64_t port, std::string& error) {
    sockaddr_storage address{};
    socklen_t length = 0;
    in_addr v4{};
    in6_addr v6{};
    if (port < 1 || port > 65535) {
        error = "invalid port";
        return -1;
    }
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
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
    if (result < 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        result = ::poll(&p, 1, kConnectTimeoutMs) == 1 ? 0 : -1;
        int status = result == 0 ? 0 : ETIMEDOUT;
        socklen_t size = sizeof status;
        if (result == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0))
            result = -1;
        errno = status;
    }
    if (result < 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Blocking from here on: receive waits with poll.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::int32_t pushFailure(LuaVirtualMachine& vm, const std::string& error) {
    vm.pushNil();
    vm.pushString(error);
    return 2;
}

// The connection's methods; argument 1 is the connection table itself.
void pushConnection(LuaVirtualMachine& vm, const std::shared_ptr<DebuggerConnection>& connection) {
    vm.newTable();
    setFunction(vm, "send", [connection](LuaVirtualMachine& state) -> std::int32_t {
        if (state.getType(2) != LuaType::String)
            state.unexpectedType(2, LuaType::String);
        if (!connection->isOpen())
            return pushFailure(state, "closed");
        std::string error;
        const auto sent = connection->send(state.getString(2).value_or(""), error);
        if (!sent)
            return pushFailure(state, error);
        state.pushInt(static_cast<std::int64_t>(*sent));
        return 1;
    });
    setFunction(vm, "receive", [connection](LuaVirtualMachine& state) -> std::int32_t {
        if (!connection->isOpen())
            return pushFailure(state, "closed");
        const LuaType type = state.getType(2);
        std::string error;
        std::optional<std::string> received;
        const vimbra::ScriptTimePause waitingOnTheDebugger(state);
        if (type == LuaType::Int) {
            received = connection->receiveBytes(
                static_cast<std::size_t>(std::max<std::int64_t>(0, state.getInt(2).value_or(0))), error);
        } else {
            const std::string pattern = type == LuaType::String ? state.getString(2).value_or("") : "*l";
            if (pattern == "*a" || pattern == "a")
                received = connection->receiveAll();
            else if (pattern == "*l" || pattern == "l")
                received = connection->receiveLine(error);
            else
                state.raiseError(ostrel::AnyLuaValue(std::string("invalid receive pattern")));
        }
        if (!received)
            return pushFailure(state, error);
        state.pushString(*received);
        return 1;
    });
    setFunction(vm, "settimeout", [connection](LuaVirtualMachine& state) -> std::int32_t {
        const auto seconds = state.getType(2) == LuaType::Null || state.getType(2) == LuaType::Undefined
                                 ? std::nullopt
                                 : state.getDouble(2);
        connection->setTimeout(seconds && *seconds >= 0 ? static_cast<int>(std::lround(*seconds * 1000))
                                                        : -1);
        state.pushInt(1);
        return 1;
    });
    setFunction(vm, "close", [connection](LuaVirtualMachine& state) -> std::int32_t {
        connection->close();
        state.pushInt(1);
        return 1;
    });
}

} // namespace

void preloadDebuggerSocket(LuaVirtualMachine& vm) {
    vm.fetchGlobal("package");
    if (vm.getType(-1) != LuaType::Table) {
        vm.pop();
        return;
    }
    vm.fetchField(-1, "preload");
    if (vm.getType(-1) == LuaType::Table) {
        vm.pushClosure([](LuaVirtualMachine& state) -> std::int32_t {
            state.newTable();
            setFunction(state, "connect", [](LuaVirtualMachine& caller) -> std::int32_t {
                if (caller.getType(1) != LuaType::String)
                    caller.unexpectedType(1, LuaType::String);
                if (caller.getType(2) != LuaType::Int)
                    caller.unexpectedType(2, LuaType::Int);
                std::string error;
                const int fd =
                    connectLoopback(caller.getString(1).value_or(""), caller.getInt(2).value_or(0), error);
                if (fd < 0)
                    return pushFailure(caller, error);
                pushConnection(caller, std::make_shared<DebuggerConnection>(fd));
                return 1;
            });
            return 1;
        });
        vm.setField(-2, "socket");
    }
    vm.pop();
    vm.pop();
}

} // namespace tovra
