/*
 * Derives a message's id from its action and turns seconds back into a duration.
 */
#include "TovraApi/UI/NotificationMessage.h"

#include "TovraApi/UI/Action.h"

namespace tovra {

NotificationMessage::NotificationMessage(const Action& action, std::string text, Duration duration)
    : id(action.id() + ".message"), text(std::move(text)), duration(duration) {}

std::optional<NotificationMessage::Duration> NotificationMessage::durationFromSeconds(double seconds) {
    // Exact comparison works because 1.0 and 3.0 have exact double representations; 2.0 gives no
    // duration.
    if (seconds == 1.0)
        return Duration::short_;
    if (seconds == 3.0)
        return Duration::long_;
    return std::nullopt;
}

} // namespace tovra
