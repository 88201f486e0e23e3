#pragma once

#include "Platform/Dispatch/MainTimers.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/StatusText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// The text of a pane's status line: the pane's status texts joined into one line, or for a second or three
// a notification. Notifications wait in a short queue and follow each other; texts that change while one is
// on screen reach the line when the queue has run out. Main thread only; the notification timers run on
// platform::runAfter.
class StatusBar {
public:
    static constexpr std::size_t queueLimit = 6;
    static constexpr const char* separator = "  |  ";

    // Empties the label. The label is held weakly: once it is gone the model still changes and nothing is
    // written.
    explicit StatusBar(QLabel* view);
    ~StatusBar();
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;

    // Shows the message now when nothing is on screen, else queues it. One with the id of the message on
    // screen replaces that at once with a full new duration and also waits in the queue, so it shows once
    // more; one with the id of a waiting message takes that one's place at the end. With six others
    // waiting it is dropped.
    void showNotification(const NotificationMessage& message);
    // Adds the text, or puts it in the place of the stored one with its id.
    void setStatusText(const std::shared_ptr<StatusText>& text);
    // Removes the texts with the id; the label is left alone when there was none.
    void removeStatusText(const std::string& id);

    // Exclusive texts alone (in arrival order) when there is one; otherwise every text by position, then
    // by id; joined with the separator.
    std::string composeStatusLine() const;
    // What of a line's parts (joined with the separator) fits in width: the parts from the first on, the
    // last ones left out as needed; a first part that alone is too wide is cut after a whole word and ends
    // in an ellipsis, so no figure is ever shown in part. Everything for a width of 0 or less. The parts at
    // the indexes of kept (those out of range ignored) go last, each in its place in the line: the others
    // are left out or cut before them, then the kept ones are cut at a word and left out from the last of
    // kept on, so kept's first goes last of all.
    static QString fittedLine(const QStringList& parts, const QFontMetrics& metrics, int width,
                              const QList<qsizetype>& kept = {});

    const std::vector<NotificationMessage>& notificationQueue() const { return m_notificationQueue; }
    const std::optional<NotificationMessage>& currentNotification() const { return m_currentNotification; }
    const std::vector<std::shared_ptr<StatusText>>& statusMessages() const { return m_statusMessages; }
    QLabel* view() const { return m_view; }

private:
    std::optional<NotificationMessage> takeNextNotification();
    void displayNotification(const NotificationMessage& message);
    void finishNotification();
    std::vector<const StatusText*> shownTexts() const;
    void writeStatusLine();
    // Shows the parts on the label, as many as fit its width (again whenever its size or font changes);
    // the parts at kept go last, as fittedLine() has it.
    void showLine(QStringList parts, QList<qsizetype> kept = {});
    void fitLine();

    std::vector<NotificationMessage> m_notificationQueue;
    std::optional<NotificationMessage> m_currentNotification;
    platform::TimerHandle m_currentNotificationTimer;
    std::vector<std::shared_ptr<StatusText>> m_statusMessages;
    QPointer<QLabel> m_view;
    QStringList m_line;
    // The parts of m_line that are left out last, the last of all first.
    QList<qsizetype> m_kept;
    std::unique_ptr<QObject> m_resizeWatch;
};

} // namespace tovra
