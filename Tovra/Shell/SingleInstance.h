#pragma once

#include "Tovra/Shell/InstanceRequest.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace tovra {

// One Tovra per user: the first start listens on a local (AF_UNIX stream) socket; later starts hand their
// request to it and exit. Plain sockets, so that start-up does not load Qt Network.
//
// The socket is "instance" in $XDG_RUNTIME_DIR/org.dovel.tovra (without the variable: tovra-<uid> in the
// temporary folder). The folder is ours alone: created 0700, and an existing one is used only when it is
// a real folder (no link) owned by us without rights for others; the socket is 0600 and the server also
// checks each peer's uid. Starts are serialised by flock on "instance.lock" beside it, so two starts at
// once give one instance; a socket left by a crashed instance is replaced.
namespace SingleInstance {

struct Location {
    QString folder;
    QString socket;
    QString lockFile;
};

// Creates or checks the folder; absent, with a message, when it cannot be used.
std::optional<Location> location(QString* error = nullptr);

// How long a later start waits for the instance's answer.
inline constexpr std::chrono::seconds answerTimeout{5};
// What the instance reads of one request, and for how long.
inline constexpr qint64 maxRequestSize = 1024 * 1024;
inline constexpr std::chrono::seconds readTimeout{2};

// Hands the request to the instance listening on the socket: true once it answered. False with a message
// when nothing listens (error empty) or it did not answer in time.
bool send(const QString& socket, const InstanceRequest& request, QString* error,
          std::chrono::milliseconds timeout = answerTimeout);

} // namespace SingleInstance

// The instance's side: accepts connections of the same user, reads one request line each (at most
// maxRequestSize within readTimeout; anything else is dropped with a log line), hands it to the handler
// and answers. Main thread.
class InstanceServer final : public QObject {
public:
    explicit InstanceServer(InstanceRequestHandler& handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens on the socket (replacing a stale one) with mode 0600; false with a message on failure.
    bool listen(const QString& socket, QString* error = nullptr);
    QString socketPath() const;

private:
    void accept();

    InstanceRequestHandler& m_handler;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_socket;
};

// The start-up decision: under the lock, hand the request to a running instance, or become the instance.
struct InstanceStart {
    enum class Role {
        // This process is the instance; `server` listens.
        instance,
        // A running instance took the request: exit 0.
        forwarded,
        // The instance did not answer: exit 1 with `message`.
        failed,
        // No usable folder or socket: run without single-instance checks (`message` says why).
        standalone,
    };
    Role role = Role::standalone;
    std::unique_ptr<InstanceServer> server;
    QString message;

    static InstanceStart start(const InstanceRequest& request, InstanceRequestHandler& handler);
};

} // namespace tovra
