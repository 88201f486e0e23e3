#include "Tovra/Panes/StatusBar.h"

#include <algorithm>
#include <chrono>

namespace tovra {

StatusBar::StatusBar(QLabel* view) : m_view(view) {
    if (m_view) {
        // Texts come from plug-ins too: never read as markup.
        m_view->setTextFormat(Qt::PlainText);
        m_view->setText(QString());
    }
}

StatusBar::~StatusBar() {
    m_currentNotificationTimer.cancel();
}

void StatusBar::showNotification(const NotificationMessage& message) {
    if (m_currentNotification && m_currentNotification->id == message.id) {
        m_currentNotificationTimer.cancel();
        displayNotification(message);
    }
    std::vector<NotificationMessage> queue;
    std::copy_if(m_notificationQueue.begin(), m_notificationQueue.end(), std::back_inserter(queue),
                 [&](const NotificationMessage& waiting) { return waiting.id != message.id; });
    if (queue.size() >= queueLimit)
        return;
    queue.push_back(message);
    m_notificationQueue = std::move(queue);
    if (!m_currentNotification) {
        if (auto next = takeNextNotification())
            displayNotification(*next);
    }
}

std::optional<NotificationMessage> StatusBar::takeNextNotification() {
    if (m_notificationQueue.empty())
        return std::nullopt;
    NotificationMessage first = std::move(m_notificationQueue.front());
    m_notificationQueue.erase(m_notificationQueue.begin());
    return first;
}

void StatusBar::displayNotification(const NotificationMessage& message) {
    if (m_view)
        m_view->setText(QString::fromStdString(message.text));
    m_currentNotification = message;
    const std::chrono::duration<double> seconds(NotificationMessage::seconds(message.duration));
    // The destructor cancels the timer, so `this` is alive whenever it fires.
    m_currentNotificationTimer = platform::runAfter(
        std::chrono::duration_cast<platform::Clock::duration>(seconds), [this] { finishNotification(); });
}

void StatusBar::finishNotification() {
    if (auto next = takeNextNotification()) {
        displayNotification(*next);
        return;
    }
    m_currentNotificationTimer = {};
    m_currentNotification.reset();
    writeStatusLine();
}

void StatusBar::setStatusText(const std::shared_ptr<StatusText>& text) {
    const auto found = std::find_if(m_statusMessages.begin(), m_statusMessages.end(),
                                    [&](const auto& stored) { return stored->id() == text->id(); });
    if (found != m_statusMessages.end())
        *found = text;
    else
        m_statusMessages.push_back(text);
    if (!m_currentNotification)
        writeStatusLine();
}

void StatusBar::removeStatusText(const std::string& id) {
    const auto before = m_statusMessages.size();
    std::erase_if(m_statusMessages, [&](const auto& stored) { return stored->id() == id; });
    if (m_statusMessages.size() != before && !m_currentNotification)
        writeStatusLine();
}

std::string StatusBar::composeStatusLine() const {
    std::vector<const StatusText*> shown;
    for (const auto& text : m_statusMessages) {
        if (text->position() == StatusText::Position::exclusive)
            shown.push_back(text.get());
    }
    if (shown.empty()) {
        for (const auto& text : m_statusMessages)
            shown.push_back(text.get());
        std::stable_sort(shown.begin(), shown.end(), [](const StatusText* a, const StatusText* b) {
            if (a->position() != b->position())
                return a->position() < b->position();
            return a->id() < b->id();
        });
    }
    std::string line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            line += separator;
        line += shown[i]->text();
    }
    return line;
}

void StatusBar::writeStatusLine() {
    if (m_view)
        m_view->setText(QString::fromStdString(composeStatusLine()));
}

} // namespace tovra
