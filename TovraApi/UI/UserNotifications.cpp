/*
 * Shows short messages on the desktop through one replaceable function object. show() hands the
 * text to the main queue, where the current poster is looked up and called. setPoster() swaps that
 * same object, which starts out as the session-bus poster.
 */
#include "TovraApi/UI/UserNotifications.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tovra {

namespace {

void postOverSessionBus(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        platform::logDebug("No session bus: notification not shown");
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Order and C++ types both matter, since the D-Bus signature is derived from them: 0u replaces
    // no earlier notification, and -1 leaves the timeout to the service.
    message << QStringLiteral("Tovra") << 0u << QString() << title << body << QStringList() << QVariantMap()
            << -1;
    // Delivered immediately; the answer (the notification's id) is of no use here.
    bus.send(message);
}

UserNotifications::Poster& currentPoster() {
    static UserNotifications::Poster poster = postOverSessionBus;
    return poster;
}

} // namespace

void UserNotifications::show(const std::string& text) {
    // The text is captured by copy because the caller's string may be gone when the lambda runs.
    platform::runOnMainThread(
        [text] { currentPoster()(QStringLiteral("Tovra"), QString::fromStdString(text)); });
}

UserNotifications::Poster UserNotifications::setPoster(Poster poster) {
    Poster previous = std::move(currentPoster());
    currentPoster() = poster ? std::move(poster) : Poster(postOverSessionBus);
    return previous;
}

} // namespace tovra
