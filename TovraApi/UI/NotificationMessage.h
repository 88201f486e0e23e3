#pragma once

#include <optional>
#include <string>

namespace tovra {

class Action;

// A short message in a pane's status line, shown for its duration; one with the id of the message on
// display replaces it.
struct NotificationMessage {
    // `short_` stays one second, `long_` three.
    enum class Duration { short_, long_ };

    NotificationMessage(std::string id, std::string text, Duration duration)
        : id(std::move(id)), text(std::move(text)), duration(duration) {}
    // A message of the action: its id is the action's id followed by ".message", so messages of one action
    // replace each other.
    NotificationMessage(const Action& action, std::string text, Duration duration = Duration::short_);

    std::string id;
    std::string text;
    Duration duration;

    static double seconds(Duration duration) { return duration == Duration::short_ ? 1.0 : 3.0; }
    // Exactly 1.0 or 3.0.
    static std::optional<Duration> durationFromSeconds(double seconds);

    bool operator==(const NotificationMessage&) const = default;
};

} // namespace tovra
