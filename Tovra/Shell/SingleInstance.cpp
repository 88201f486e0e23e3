#include "Tovra/Shell/SingleInstance.h"

#include "Platform/Log/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra {

namespace SingleInstance {

std::optional<Location> location(QString* error) {
    const uid_t uid = ::getuid();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const bool inRuntime = runtime.startsWith('/');
    const QByteArray folder = inRuntime
                                  ? runtime + "/org.dovel.tovra"
                                  : QFile::encodeName(QDir::tempPath()) + "/tovra-" + QByteArray::number(uid);
    auto fail = [&](const QString& why) -> std::optional<Location> {
        if (error)
            *error = QFile::decodeName(folder) + ": " + why;
        return std::nullopt;
    };
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QString::fromLocal8Bit(::strerror(errno)));
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0)
        return fail(QString::fromLocal8Bit(::strerror(errno)));
    if (!S_ISDIR(status.st_mode))
        return fail("not a folder");
    if (status.st_uid != uid)
        return fail("owned by another user");
    if ((status.st_mode & 0077) != 0) {
        // Our own runtime folder is private already; a folder in the shared temporary folder that others
        // could write into is not used.
        if (!inRuntime || ::chmod(folder.constData(), 0700) != 0)
            return fail("open to other users");
    }
    const QString path = QFile::decodeName(folder);
    return Location{path, path + "/instance", path + "/instance.lock"};
}

bool send(const QString& socket, const InstanceRequest& request, QString* error,
          std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    QLocalSocket connection;
    connection.connectToServer(socket);
    if (!connection.waitForConnected(int(deadline.remainingTime()))) {
        const auto code = connection.error();
        if (error) {
            const bool nobodyListens =
                code == QLocalSocket::ServerNotFoundError || code == QLocalSocket::ConnectionRefusedError;
            *error = nobodyListens ? QString() : "Can't reach the running Tovra: " + connection.errorString();
        }
        return false;
    }
    connection.write(request.encode());
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (connection.bytesToWrite() > 0)
            connection.waitForBytesWritten(int(deadline.remainingTime()));
        else if (!connection.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += connection.readAll();
    }
    if (!answer.contains('\n')) {
        if (error)
            *error = "The running Tovra did not answer";
        return false;
    }
    return true;
}

} // namespace SingleInstance

namespace {

bool samePeer(QLocalSocket& connection) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(connection.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

void drop(QLocalSocket* connection, const std::string& why) {
    platform::logWarning("Dropping an instance request: " + why);
    connection->abort();
    connection->deleteLater();
}

} // namespace

InstanceServer::InstanceServer(InstanceRequestHandler& handler, QObject* parent)
    : QObject(parent), m_handler(handler), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socket, QString* error) {
    QLocalServer::removeServer(socket);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socket)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    ::chmod(QFile::encodeName(socket).constData(), 0600);
    return true;
}

QString InstanceServer::socketPath() const {
    return m_server->fullServerName();
}

void InstanceServer::accept() {
    while (QLocalSocket* connection = m_server->nextPendingConnection()) {
        if (!samePeer(*connection)) {
            drop(connection, "the peer is another user");
            continue;
        }
        connect(connection, &QLocalSocket::disconnected, connection, [connection] {
            if (!connection->property("tovra.done").toBool())
                platform::logWarning("Dropping an instance request: closed before it was complete");
            connection->deleteLater();
        });
        auto* timer = new QTimer(connection);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, connection, [connection] { drop(connection, "too slow"); });
        timer->start(SingleInstance::readTimeout);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { read(connection); });
        if (connection->bytesAvailable() > 0)
            read(connection);
    }
}

void InstanceServer::read(QLocalSocket* connection) {
    if (connection->property("tovra.done").toBool())
        return;
    QByteArray buffer = connection->property("tovra.buffer").toByteArray();
    buffer += connection->read(SingleInstance::maxRequestSize + 1 - buffer.size());
    const auto end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > SingleInstance::maxRequestSize) {
            connection->setProperty("tovra.done", true);
            drop(connection, "larger than 1 MiB");
        } else {
            connection->setProperty("tovra.buffer", buffer);
        }
        return;
    }
    connection->setProperty("tovra.done", true);
    if (auto* timer = connection->findChild<QTimer*>())
        timer->stop();
    const auto request = InstanceRequest::decode(buffer.left(end));
    if (!request) {
        drop(connection, "not a request");
        return;
    }
    connection->write("{\"ok\":true}\n");
    connection->flush();
    connection->disconnectFromServer();
    m_handler.handle(*request);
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
    return result;
}

} // namespace tovra
