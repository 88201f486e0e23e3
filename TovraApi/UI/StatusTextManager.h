#pragma once

#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/StatusText.h"

#include <memory>
#include <string>

namespace tovra {

// A status line (every pane view is one).
class StatusTextManager {
public:
    virtual ~StatusTextManager() = default;
    // Shows the message for its duration; one with the id of the message on display replaces it, others
    // wait their turn.
    virtual void showNotification(const NotificationMessage& message) = 0;
    // Adds the text, replacing the one with the same id.
    virtual void addStatusText(const std::shared_ptr<StatusText>& text) = 0;
    virtual void removeStatusText(const std::string& id) = 0;
};

} // namespace tovra
