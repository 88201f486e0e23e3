/*
 * Lets a running instance take over the requests of the same user's later starts through a local
 * socket. InstanceStart::start gets the folder from location, takes the lock file and tries send;
 * if nobody listens, it creates an InstanceServer and becomes the instance. The server gives each
 * accepted connection of the same user an InstanceConnection, which reads one line, replies and
 * passes the decoded request to the handler. Sending must be tried before listening, both under
 * the lock, because listen deletes an existing socket file.
 */
#include "Tovra/Shell/SingleInstance.h"

#include "Platform/Log/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovra {

namespace SingleInstance {

std::optional<Location> location(QString* error) {
    const uid_t uid = ::getuid();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An unset or relative XDG_RUNTIME_DIR falls back to the temporary folder, where uid 1000 gets
    // a folder named tovra-1000.
    const bool inRuntime = runtime.startsWith('/');
    const QByteArray folder = inRuntime
                                  ? runtime + "/org.dovel.tovra"
                                  : QFile::encodeName(QDir::tempPath()) + "/tovra-" + QByteArray::number(uid);
    auto fail = [&](const QString& why) -> std::optional<Location> {
        if (error)
            *error = QFile::decodeName(folder) + ": " + why;
        return std::nullopt;
    };
    // An existing entry of whatever kind passes here; the checks below decide whether it can be
    // used.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString::fromLocal8Bit(::strerror(errno)));
    // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR
    // test.
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0)
        return fail(QString::fromLocal8Bit(::strerror(errno)));
    if (!S_ISDIR(status.st_mode))
        return fail("not a folder");
    if (status.st_uid != uid)
        return fail("owned by another user");
    // Mode 0755 leaves 055 under this mask and is tightened or refused; 0700 leaves 0 and passes.
    if ((status.st_mode & 0077) != 0) {
        // Our own runtime folder is private already; a folder in the shared temporary folder that others
        // could write into is not used.
        if (!inRuntime || ::chmod(folder.constData(), 0700) != 0)
            return fail("open to other users");
    }
    const QString path = QFile::decodeName(folder);
    return Location{path, path + "/instance", path + "/instance.lock"};
}

namespace {

// The socket's address; absent when the path does not fit.
std::optional<sockaddr_un> address(const QString& socket) {
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un result{};
    // The path must leave a byte for the terminating zero, which comes from the zeroed struct;
    // listen passes sun_path to unlink and chmod as a C string.
    if (path.isEmpty() || size_t(path.size()) >= sizeof result.sun_path)
        return std::nullopt;
    result.sun_family = AF_UNIX;
    std::memcpy(result.sun_path, path.constData(), size_t(path.size()));
    return result;
}

// Limits the next blocking send/connect (SO_SNDTIMEO) or receive (SO_RCVTIMEO) to what is left of the
// deadline; false once it expired.
bool limit(int descriptor, int option, const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    // Zero must not reach setsockopt, where a zero timeout means waiting without limit.
    if (left <= 0)
        return false;
    // 1500 ms left become 1 second and 500000 microseconds.
    const timeval time{time_t(left / 1000), suseconds_t(left % 1000 * 1000)};
    return ::setsockopt(descriptor, SOL_SOCKET, option, &time, sizeof time) == 0;
}

QString errnoText(int code) {
    return QString::fromLocal8Bit(::strerror(code));
}

} // namespace

// Returns false with an empty error when nobody listens and with a text for other failures;
// InstanceStart::start tells the two apart to decide whether to become the instance. One deadline
// covers connecting, writing and waiting for the answer, so the timeout is for the whole exchange.
bool send(const QString& socket, const InstanceRequest& request, QString* error,
          std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A path that cannot be a socket has nobody listening on it.
    const auto target = address(socket);
    if (!target)
        return fail({});
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return fail("Can't reach the running Tovra: " + errnoText(errno));
    const auto closer = qScopeGuard([descriptor] { ::close(descriptor); });

    int result = -1;
    do {
        if (!limit(descriptor, SO_SNDTIMEO, deadline)) {
            // Sets a definite error for the check below, so that an expired deadline is not taken
            // for an absent listener.
            errno = ETIMEDOUT;
            break;
        }
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&*target), sizeof *target);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool nobodyListens = errno == ENOENT || errno == ECONNREFUSED;
        return fail(nobodyListens ? QString() : "Can't reach the running Tovra: " + errnoText(errno));
    }

    const QByteArray line = request.encode();
    qsizetype written = 0;
    // A partial send advances written and the loop goes on with the rest; an interrupted call adds
    // 0. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which by default
    // ends the process.
    while (written < line.size() && limit(descriptor, SO_SNDTIMEO, deadline)) {
        const ssize_t count =
            ::send(descriptor, line.constData() + written, size_t(line.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR)
            break;
        written += std::max<ssize_t>(count, 0);
    }
    QByteArray answer;
    // Waits for an answer only when the whole line went out. A newline ends the wait, and the text
    // before it is not examined.
    while (written == line.size() && !answer.contains('\n') && limit(descriptor, SO_RCVTIMEO, deadline)) {
        char chunk[256];
        const ssize_t count = ::recv(descriptor, chunk, sizeof chunk, 0);
        if (count == 0 || (count < 0 && errno != EINTR))
            break;
        answer.append(chunk, std::max<ssize_t>(count, 0));
    }
    if (!answer.contains('\n'))
        return fail("The running Tovra did not answer");
    return true;
}

} // namespace SingleInstance

namespace {

// The credentials come from the kernel, not from anything the peer sends. If the query fails, the
// peer counts as another user.
bool samePeer(int descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

void logDrop(const std::string& why) {
    platform::logWarning("Dropping an instance request: " + why);
}

// One accepted connection: reads one request line, answers it, closes and deletes itself.
class InstanceConnection final : public QObject {
public:
    InstanceConnection(int descriptor, InstanceRequestHandler& handler, QObject* parent)
        : QObject(parent), m_descriptor(descriptor), m_handler(handler),
          m_notifier(descriptor, QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &InstanceConnection::read);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { drop("too slow"); });
        // One timer covers the whole request: arriving bytes do not restart it, so a sender that
        // trickles data is still dropped.
        m_timer.start(SingleInstance::readTimeout);
    }
    ~InstanceConnection() override {
        // The notifier member is destroyed after this body, so it is switched off before the
        // descriptor is closed and its number can be reused.
        m_notifier.setEnabled(false);
        ::close(m_descriptor);
    }

private:
    void read() {
        while (!m_closed) {
            char chunk[64 * 1024];
            // Allows one byte over the limit, so that a request that is too long can be told from
            // one that just fits. The room is at least 1 here; a recv of 0 bytes would return 0
            // and look like a closed peer.
            const qint64 room = SingleInstance::maxRequestSize + 1 - m_buffer.size();
            const ssize_t count =
                ::recv(m_descriptor, chunk, size_t(std::min<qint64>(sizeof chunk, room)), 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (count <= 0) {
                drop("closed before it was complete");
                return;
            }
            // Earlier chunks held no newline, so the search starts at the new bytes.
            const qsizetype searchFrom = m_buffer.size();
            m_buffer.append(chunk, count);
            if (const qsizetype end = m_buffer.indexOf('\n', searchFrom); end >= 0) {
                answer(end);
                return;
            }
            if (m_buffer.size() > SingleInstance::maxRequestSize) {
                drop("larger than 1 MiB");
                return;
            }
        }
    }

    void answer(qsizetype end) {
        const auto request = InstanceRequest::decode(m_buffer.left(end));
        if (!request) {
            drop("not a request");
            return;
        }
        static constexpr char reply[] = "{\"ok\":true}\n";
        // A fresh connection's send buffer takes the short reply at once.
        while (::send(m_descriptor, reply, sizeof reply - 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
        // Closing comes before the handler runs, so the sender does not wait for its work. close()
        // only schedules the deletion, which leaves m_handler usable on the next line.
        close();
        m_handler.handle(*request);
    }

    void drop(const std::string& why) {
        logDrop(why);
        close();
    }

    void close() {
        m_closed = true;
        m_notifier.setEnabled(false);
        m_timer.stop();
        ::shutdown(m_descriptor, SHUT_RDWR);
        deleteLater();
    }

    int m_descriptor;
    InstanceRequestHandler& m_handler;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    QByteArray m_buffer;
    bool m_closed = false;
};

} // namespace

InstanceServer::InstanceServer(InstanceRequestHandler& handler, QObject* parent)
    : QObject(parent), m_handler(handler) {}

InstanceServer::~InstanceServer() {
    // A server that never listened has no socket file of its own and must not delete the one of a
    // running instance.
    if (m_listener < 0)
        return;
    delete m_notifier;
    ::close(m_listener);
    ::unlink(QFile::encodeName(m_socket).constData());
}

bool InstanceServer::listen(const QString& socket, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = socket + ": " + why;
        return false;
    };
    if (m_listener >= 0)
        return fail("already listening");
    const auto target = SingleInstance::address(socket);
    if (!target)
        return fail("name too long");
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return fail(SingleInstance::errnoText(errno));
    // A socket left by a crashed instance is replaced; the folder is ours alone. Nobody can connect
    // before listen(), so the socket is 0600 before the first peer sees it.
    ::unlink(target->sun_path);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&*target), sizeof *target) != 0 ||
        ::chmod(target->sun_path, 0600) != 0 || ::listen(descriptor, SOMAXCONN) != 0) {
        const int code = errno;
        ::close(descriptor);
        return fail(SingleInstance::errnoText(code));
    }
    m_listener = descriptor;
    m_socket = socket;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceServer::accept);
    return true;
}

QString InstanceServer::socketPath() const {
    return m_socket;
}

void InstanceServer::accept() {
    // The listener does not block: the loop takes the waiting connections and ends when accept4
    // reports none left or another error.
    while (true) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!samePeer(connection)) {
            logDrop("the peer is another user");
            ::close(connection);
            continue;
        }
        // The server is the parent, so connections still open are deleted with it; the others
        // delete themselves.
        new InstanceConnection(connection, m_handler, this);
    }
}

InstanceStart InstanceStart::start(const InstanceRequest& request, InstanceRequestHandler& handler) {
    InstanceStart result;
    QString error;
    const auto location = SingleInstance::location(&error);
    if (!location) {
        result.message = error;
        return result;
    }
    const int lock = ::open(QFile::encodeName(location->lockFile).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        result.message = location->lockFile + ": " + QString::fromLocal8Bit(::strerror(errno));
        return result;
    }
    // Of two starts at the same moment, one waits here until the other has finished sending or
    // listening, so they do not both find nobody and replace each other's socket.
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (SingleInstance::send(location->socket, request, &error)) {
        result.role = Role::forwarded;
    } else if (!error.isEmpty()) {
        result.role = Role::failed;
        result.message = error;
    } else {
        auto server = std::make_unique<InstanceServer>(handler);
        if (server->listen(location->socket, &error)) {
            result.role = Role::instance;
            result.server = std::move(server);
        } else {
            result.message = error;
        }
    }
    ::close(lock);
    // A server created above is already listening when the lock is released, so the next start can
    // connect to it.
    return result;
}

} // namespace tovra
