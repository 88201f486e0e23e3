#include "Tovra/Plugins/DebuggerSocket.h"

#include "Ostrel/members/LuaMembersBuilder.h"
#include "Ostrel/values/AnyLuaValue.h"
#include "Ostrel/values/LuaUserValue.h"
#include "Ostrel/values/LuaValues.h"
#include "Tovra/Plugins/LuaTableFunction.h"
#include "Vimbra/LuaVirtualMachineFactory.h"
#include "Vimbra/ScriptTimeLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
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

constexpr int kConnectTimeoutMs = 2000;
constexpr const char* kSocketRefused =
    "The debugger's socket is only for the debugger module of tovra.mobdebug";

// Milliseconds between two looks at the time limit while a read waits or takes data in.
constexpr int kTimeCheckMs = 100;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr const char* kNotEnoughMemory = "not enough memory";

// A connection of the debugger module: a host object, so that each function acts on the connection passed
// to it.
class DebuggerConnection final : public ostrel::LuaUserValue {
public:
    OSTREL_LUA_TYPE_NAME("DebuggerConnection")

    explicit DebuggerConnection(int fd) : m_fd(fd) {}
    ~DebuggerConnection() override { close(); }
    DebuggerConnection(const DebuggerConnection&) = delete;
    DebuggerConnection& operator=(const DebuggerConnection&) = delete;

    ostrel::LuaMembers luaMembers() const override;

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        std::string().swap(m_buffer);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Milliseconds: -1 waits for ever.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Sends everything; a debugger that takes nothing in holds the call no longer than its time limit.
    std::optional<std::size_t> send(LuaVirtualMachine& vm, const std::string& data, std::string& error) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n =
                ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, kTimeCheckMs);
                vimbra::checkScriptTime(vm);
                continue;
            }
            if (n < 0) {
                error = errno == EPIPE || errno == ECONNRESET ? "closed" : std::strerror(errno);
                return std::nullopt;
            }
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }

    std::optional<std::string> receiveLine(LuaVirtualMachine& vm, std::string& error) {
        std::size_t end;
        // Each part is looked through once.
        std::size_t searched = 0;
        while ((end = m_buffer.find('\n', searched)) == std::string::npos) {
            searched = m_buffer.size();
            if (!fill(vm, m_buffer.empty(), error))
                return std::nullopt;
        }
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    std::optional<std::string> receiveBytes(LuaVirtualMachine& vm, std::size_t count, std::string& error) {
        while (m_buffer.size() < count)
            if (!fill(vm, false, error))
                return std::nullopt;
        std::string bytes = m_buffer.substr(0, count);
        m_buffer.erase(0, count);
        return bytes;
    }

    std::string receiveAll(LuaVirtualMachine& vm) {
        std::string error;
        while (fill(vm, false, error)) {
        }
        return std::exchange(m_buffer, {});
    }

private:
    // Reads more into the buffer; false with error "closed" or "timeout" or the system's message. The time
    // limit of the running call is paused only while the debugger waits on its user (waitingOnUser);
    // otherwise its error ends the read. More than the state may still hold closes the connection and
    // raises the memory error.
    bool fill(LuaVirtualMachine& vm, bool waitingOnUser, std::string& error) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(m_timeoutMs, 0));
        for (;;) {
            int timeout = m_timeoutMs;
            if (m_timeoutMs >= 0)
                timeout = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
            if (!waitingOnUser)
                timeout = timeout < 0 ? kTimeCheckMs : std::min(timeout, kTimeCheckMs);
            pollfd p{m_fd, POLLIN, 0};
            int ready = 0;
            {
                std::optional<vimbra::ScriptTimePause> pause;
                if (waitingOnUser)
                    pause.emplace(vm);
                do
                    ready = ::poll(&p, 1, timeout);
                while (ready < 0 && errno == EINTR);
            }
            vimbra::checkScriptTime(vm);
            if (ready > 0)
                break;
            if (ready < 0) {
                error = std::strerror(errno);
                return false;
            }
            if (m_timeoutMs >= 0 && Clock::now() >= deadline) {
                error = "timeout";
                return false;
            }
        }
        const std::size_t size = m_buffer.size();
        const std::size_t available = vimbra::availableMemory(vm);
        if (available < kChunkSize || size > available - kChunkSize) {
            close();
            vm.raiseError(ostrel::AnyLuaValue(std::string(kNotEnoughMemory)));
        }
        // Grown by hand: the string's own growth may double past what the state may hold.
        if (size + kChunkSize > m_buffer.capacity()) {
            std::string bigger;
            bigger.reserve(std::min(available, std::max(size + kChunkSize, 2 * m_buffer.capacity())));
            bigger.append(m_buffer);
            m_buffer.swap(bigger);
        }
        m_buffer.resize(size + kChunkSize);
        ssize_t n = 0;
        do
            n = ::recv(m_fd, m_buffer.data() + size, kChunkSize, 0);
        while (n < 0 && errno == EINTR);
        m_buffer.resize(size + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) {
            error = n == 0 ? "closed" : std::strerror(errno);
            return false;
        }
        return true;
    }

    int m_fd;
    int m_timeoutMs = -1;
    std::string m_buffer;
};

std::int32_t pushFailure(LuaVirtualMachine& vm, const std::string& error) {
    vm.pushNil();
    vm.pushString(error);
    return 2;
}

std::int32_t sendFromLua(const std::shared_ptr<DebuggerConnection>& connection, LuaVirtualMachine& vm) {
    if (vm.getType(2) != LuaType::String)
        vm.unexpectedType(2, LuaType::String);
    if (!connection->isOpen())
        return pushFailure(vm, "closed");
    std::string error;
    const auto sent = connection->send(vm, vm.getData(2).value_or(ostrel::Bytes{}).toString(), error);
    if (!sent)
        return pushFailure(vm, error);
    vm.pushInt(static_cast<std::int64_t>(*sent));
    return 1;
}

std::int32_t receiveFromLua(const std::shared_ptr<DebuggerConnection>& connection, LuaVirtualMachine& vm) {
    if (!connection->isOpen())
        return pushFailure(vm, "closed");
    const LuaType type = vm.getType(2);
    std::string error;
    std::optional<std::string> received;
    if (type == LuaType::Int) {
        received = connection->receiveBytes(
            vm, static_cast<std::size_t>(std::max<std::int64_t>(0, vm.getInt(2).value_or(0))), error);
    } else {
        const std::string pattern = type == LuaType::String ? vm.getString(2).value_or("") : "*l";
        if (pattern == "*a" || pattern == "a")
            received = connection->receiveAll(vm);
        else if (pattern == "*l" || pattern == "l")
            received = connection->receiveLine(vm, error);
        else
            vm.raiseError(ostrel::AnyLuaValue(std::string("invalid receive pattern")));
    }
    if (!received)
        return pushFailure(vm, error);
    vm.pushString(*received);
    return 1;
}

std::int32_t setTimeoutFromLua(const std::shared_ptr<DebuggerConnection>& connection, LuaVirtualMachine& vm) {
    const auto seconds = vm.getType(2) == LuaType::Null || vm.getType(2) == LuaType::Undefined
                             ? std::nullopt
                             : vm.getDouble(2);
    connection->setTimeout(
        seconds && *seconds >= 0 && *seconds < 1e6 ? static_cast<int>(std::lround(*seconds * 1000)) : -1);
    vm.pushInt(1);
    return 1;
}

ostrel::LuaMembers DebuggerConnection::luaMembers() const {
    static const ostrel::LuaMembers members = [] {
        ostrel::LuaMembersBuilder<DebuggerConnection> builder;
        builder.addRawFunction("send", false, &sendFromLua);
        builder.addRawFunction("receive", false, &receiveFromLua);
        builder.addRawFunction("settimeout", false, &setTimeoutFromLua);
        builder.addRawFunction(
            "close", false, [](const std::shared_ptr<DebuggerConnection>& connection, LuaVirtualMachine& vm) {
                connection->close();
                vm.pushInt(1);
                return std::int32_t(1);
            });
        builder.addFunction("__tostring", false, std::nullopt, [](const DebuggerConnection& connection) {
            return std::string(connection.isOpen() ? "DebuggerConnection(open)"
                                                   : "DebuggerConnection(closed)");
        });
        return builder.build();
    }();
    return members;
}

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

} // namespace

void DebuggerSocket::pushModule(LuaVirtualMachine& vm) {
    vm.newTable();
    setFunction(vm, "connect",
                [self = shared_from_this()](LuaVirtualMachine& state) { return self->connect(state); });
}

int DebuggerSocket::connect(LuaVirtualMachine& vm) {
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
    vm.pushUserValue(std::make_shared<DebuggerConnection>(fd));
    return 1;
}

void DebuggerSocket::requireModule(LuaVirtualMachine& vm, std::string_view name) {
    // package.preload.socket and package.loaded.socket as they were, and where they are kept (nil for
    // nowhere); the stack holds them until the module has loaded.
    vm.fetchGlobal("package");
    const int package = vm.getTop();
    bool kept = vm.getType(package) == LuaType::Table;
    if (kept) {
        vm.fetchField(package, "preload");
        vm.fetchField(package, "loaded");
        kept = vm.getType(package + 1) == LuaType::Table && vm.getType(package + 2) == LuaType::Table;
    }
    if (kept) {
        vm.fetchField(package + 1, "socket");
        vm.fetchField(package + 2, "socket");
        vm.pushClosure([self = shared_from_this()](LuaVirtualMachine& state) -> std::int32_t {
            if (!self->m_open)
                state.raiseError(ostrel::AnyLuaValue(std::string(kSocketRefused)));
            self->pushModule(state);
            return 1;
        });
        vm.setField(package + 1, "socket");
        vm.pushNil();
        vm.setField(package + 2, "socket");
    }
    vm.fetchGlobal("require");
    vm.pushString(name);
    vm.call(1, 1);
    if (kept) {
        vm.pushValue(package + 3);
        vm.setField(package + 1, "socket");
        vm.pushValue(package + 4);
        vm.setField(package + 2, "socket");
    }
    // The module in the place of package.
    vm.copy(-1, package);
    vm.popSlots(vm.getTop() - package);
}

} // namespace tovra
