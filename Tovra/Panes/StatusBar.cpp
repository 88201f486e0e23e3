#include "Tovra/Panes/StatusBar.h"

#include "Tovra/Panes/FreeSpaceListModelHandler.h"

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
    showLine({QString::fromStdString(message.text)});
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
                              qsizetype kept) {
    const QString joiner = QString::fromLatin1(separator);
    if (width <= 0)
        return parts.join(joiner);
    if (kept < 0 || kept >= parts.size()) {
        for (qsizetype count = parts.size(); count > 0; --count) {
            const QString line = parts.first(count).join(joiner);
            if (metrics.horizontalAdvance(line) <= width)
                return line;
        }
        return parts.isEmpty() ? QString() : wordsThatFit(parts.front(), metrics, width);
    }

    // The others from the first on, the last ones left out, with the kept part in its place.
    QStringList others = parts;
    const QString keptPart = others.takeAt(kept);
    const auto withKept = [&](QStringList shown) {
        shown.insert(std::min(kept, shown.size()), keptPart);
        return shown.join(joiner);
    };
    for (qsizetype count = others.size(); count > 0; --count) {
        const QString line = withKept(others.first(count));
        if (metrics.horizontalAdvance(line) <= width)
            return line;
    }
    // Then the first of the others cut after a whole word, when any word of it fits beside the kept part.
    if (!others.isEmpty()) {
        const QString& first = others.front();
        qsizetype end = first.size();
        while ((end = first.lastIndexOf(QLatin1Char(' '), end - 1)) > 0) {
            const QString line = withKept({first.left(end).trimmed() + QChar(0x2026)});
            if (metrics.horizontalAdvance(line) <= width)
                return line;
        }
    }
    if (metrics.horizontalAdvance(keptPart) <= width)
        return keptPart;
    return wordsThatFit(keptPart, metrics, width);
}

void StatusBar::writeStatusLine() {
    QStringList parts;
    qsizetype kept = -1;
    for (const StatusText* text : shownTexts()) {
        // The free space, shown only where the configuration asks for it, is the part to keep.
        if (text->id() == FreeSpaceListModelHandler::statusId)
            kept = parts.size();
        parts << QString::fromStdString(text->text());
    }
    showLine(std::move(parts), kept);
}

void StatusBar::showLine(QStringList parts, qsizetype kept) {
    m_line = std::move(parts);
    m_kept = kept;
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
