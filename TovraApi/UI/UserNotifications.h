#pragma once

#include <QString>
#include <functional>
#include <string>

namespace tovra {

// System notifications (freedesktop notifications over the session bus), titled "Tovra".
class UserNotifications {
public:
    using Poster = std::function<void(const QString& title, const QString& body)>;

    // Posts the text as a notification. Callable from any thread: the posting happens on the main queue.
    // Without a notification service nothing is shown.
    static void show(const std::string& text);

    // Replaces what posts notifications (tests, or an application with its own service) and gives back the
    // previous poster; an empty poster restores the session-bus one. Main thread only.
    static Poster setPoster(Poster poster);
};

// UserNotifications::show.
inline void showUserNotification(const std::string& text) {
    UserNotifications::show(text);
}

} // namespace tovra
