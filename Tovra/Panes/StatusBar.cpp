#include "Tovra/Panes/StatusBar.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/FileSystems/DiskUsageStatusListModelHandler.h"
#include "Tovra/Panes/FreeSpaceListModelHandler.h"
#include "Tovra/Panes/SelectedCountListModelHandler.h"

#include <QEvent>
#include <algorithm>
#include <chrono>
#include <functional>

namespace tovra {

namespace {

// Calls back after the watched widget was shown, resized or given another font.
class ResizeWatch final : public QObject {
public:
    explicit ResizeWatch(std::function<void()> resized) : m_resized(std::move(resized)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

// The longest run of whole words of text that fits in width with an ellipsis after it; without one, the
// ellipsis alone when it fits, else nothing.
QString wordsThatFit(const QString& text, const QFontMetrics& metrics, int width) {
    const QString ellipsis(QChar(0x2026));
    qsizetype end = text.size();
    while ((end = text.lastIndexOf(QLatin1Char(' '), end - 1)) > 0) {
        const QString shown = text.left(end).trimmed() + ellipsis;
        if (metrics.horizontalAdvance(shown) <= width)
            return shown;
    }
    return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
}

} // namespace

StatusBar::StatusBar(QLabel* view) : m_view(view) {
    if (m_view) {
        // Texts come from plug-ins too: never read as markup.
        m_view->setTextFormat(Qt::PlainText);
        m_view->setText(QString());
        m_resizeWatch = std::make_unique<ResizeWatch>([this] { fitLine(); });
        m_view->installEventFilter(m_resizeWatch.get());
    }
}

StatusBar::~StatusBar() {
    m_currentNotificationTimer.cancel();
    if (m_view)
        m_view->removeEventFilter(m_resizeWatch.get());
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
    showLine({QString::fromStdString(platform::text::visibleName(message.text))});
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

std::vector<const StatusText*> StatusBar::shownTexts() const {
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
    return shown;
}

std::string StatusBar::composeStatusLine() const {
    const auto shown = shownTexts();
    std::string line;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i > 0)
            line += separator;
        line += shown[i]->text();
    }
    return line;
}

QString StatusBar::fittedLine(const QStringList& parts, const QFontMetrics& metrics, int width,
                              const QList<qsizetype>& kept) {
    const QString joiner = QString::fromLatin1(separator);
    if (width <= 0)
        return parts.join(joiner);
    QList<qsizetype> keptParts;
    for (const qsizetype index : kept)
        if (index >= 0 && index < parts.size() && !keptParts.contains(index))
            keptParts << index;
    QList<qsizetype> others;
    for (qsizetype index = 0; index < parts.size(); ++index)
        if (!keptParts.contains(index))
            others << index;

    // What is shown of each part, in the line's order, and which are left out.
    QStringList shown = parts;
    QList<bool> leftOut(parts.size(), false);
    const auto line = [&] {
        QStringList present;
        for (qsizetype index = 0; index < shown.size(); ++index)
            if (!leftOut[index])
                present << shown[index];
        return present.join(joiner);
    };
    const auto fits = [&] { return metrics.horizontalAdvance(line()) <= width; };
    // The part cut after its longest run of whole words that fits beside the rest; false (and the part as
    // it was) when none does.
    const auto cut = [&](qsizetype index) {
        const QString& whole = parts[index];
        qsizetype end = whole.size();
        while ((end = whole.lastIndexOf(QLatin1Char(' '), end - 1)) > 0) {
            shown[index] = whole.left(end).trimmed() + QChar(0x2026);
            if (fits())
                return true;
        }
        shown[index] = whole;
        return false;
    };

    if (fits())
        return line();
    // The others from the last on; the first of them is cut at a word, then left out too.
    for (qsizetype i = others.size() - 1; i > 0; --i) {
        leftOut[others[i]] = true;
        if (fits())
            return line();
    }
    if (!others.isEmpty()) {
        if (keptParts.isEmpty())
            return wordsThatFit(parts[others.front()], metrics, width);
        if (cut(others.front()))
            return line();
        leftOut[others.front()] = true;
        if (fits())
            return line();
    }
    // Then the kept parts, the one kept longest last.
    for (qsizetype i = keptParts.size() - 1; i > 0; --i) {
        if (cut(keptParts[i]))
            return line();
        leftOut[keptParts[i]] = true;
        if (fits())
            return line();
    }
    return keptParts.isEmpty() ? QString() : wordsThatFit(parts[keptParts.front()], metrics, width);
}

void StatusBar::writeStatusLine() {
    QStringList parts;
    qsizetype selected = -1, diskUsage = -1, freeSpace = -1;
    for (const StatusText* text : shownTexts()) {
        if (text->id() == SelectedCountListModelHandler::statusId)
            selected = parts.size();
        else if (text->id() == DiskUsageStatusListModelHandler::statusId)
            diskUsage = parts.size();
        else if (text->id() == FreeSpaceListModelHandler::statusId)
            freeSpace = parts.size();
        // One line: a name in a text shows its line breaks and other controls visibly.
        parts << QString::fromStdString(platform::text::visibleName(text->text()));
    }
    // The selection count, there while anything is selected, goes last: it says what the keys act on. Then
    // a disk-usage view's sum, what the view is for (with the folders it leaves out), then the free space,
    // shown only where the configuration asks for it.
    showLine(std::move(parts), {selected, diskUsage, freeSpace});
}

void StatusBar::showLine(QStringList parts, QList<qsizetype> kept) {
    m_line = std::move(parts);
    m_kept = std::move(kept);
    fitLine();
}

void StatusBar::fitLine() {
    if (!m_view)
        return;
    // A label that is not on screen has no width of its own yet: it keeps the whole line.
    const int width = m_view->isVisible() ? m_view->contentsRect().width() : 0;
    const QString shown = fittedLine(m_line, m_view->fontMetrics(), width, m_kept);
    if (m_view->text() != shown)
        m_view->setText(shown);
}

} // namespace tovra
