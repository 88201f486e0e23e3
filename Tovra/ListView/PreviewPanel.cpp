#include "Tovra/ListView/PreviewPanel.h"

#include "Platform/Text/Text.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/UI/LocalFileDevice.h"
#include "TovraApi/FileModel/Path.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace tovra {

namespace {

PreviewPanel* sharedPanel = nullptr;

struct Loaded {
    QImage image;
    QString text;
    // For a file shown without its content: its kind and size.
    QString details;
};

// How much of the head of a file reads as UTF-8 text: all of it, less a last sequence that the limit cut
// when the head is not the whole file; nothing for a zero byte or an invalid sequence.
std::optional<qsizetype> textLength(const QByteArray& head, bool isWholeFile) {
    if (head.contains('\0'))
        return std::nullopt;
    std::string_view text(head.constData(), std::size_t(head.size()));
    if (!isWholeFile) {
        std::size_t start = text.size();
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0xC0)
            text = text.substr(0, start - 1);
    }
    if (!platform::text::isValidUtf8(text))
        return std::nullopt;
    return qsizetype(text.size());
}

// Runs on a worker thread. Reads at most PreviewPanel::textLimit bytes of a file that is no picture.
Loaded read(const std::string& path) {
    Loaded result;
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::path(path), error)) {
        result.details = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return result;
    }
    const auto file = openLocalFileDevice(path);
    if (!file)
        return result;
    QImageReader reader(file.get());
    if (reader.canRead()) {
        result.image = reader.read();
        if (!result.image.isNull())
            return result;
    }
    if (!file->seek(0))
        return result;
    const qint64 size = file->size();
    const QByteArray head = file->read(PreviewPanel::textLimit);
    const QString name = QString::fromStdString(Path::get(path).name());
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, head);
    const bool whole = file->atEnd() || head.size() >= size;
    const auto length = textLength(head, whole);
    if (length && (head.isEmpty() || type.inherits(QStringLiteral("text/plain")) ||
                   type.name() == QStringLiteral("application/octet-stream"))) {
        // A last character that the limit cut is left out, not shown as a replacement character.
        result.text = QString::fromUtf8(head.first(*length));
        return result;
    }
    result.details = type.comment() + QLatin1Char('\n') +
                     QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
    return result;
}

} // namespace

bool PreviewPanel::exists() {
    return sharedPanel != nullptr;
}

PreviewPanel& PreviewPanel::shared() {
    if (!sharedPanel)
        sharedPanel = new PreviewPanel;
    return *sharedPanel;
}

PreviewPanel::PreviewPanel() : QWidget(nullptr, Qt::Tool) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Preview"));
    resize(480, 400);
}

void PreviewPanel::placeBeside(const QWidget* window) {
    if (!window || isVisible())
        return;
    const QRect frame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : frame;
    const QSize size = frameGeometry().size().boundedTo(area.size());
    // Right of the window where it fits, else left of it, else over its right edge; always on its screen.
    int x = frame.right() + 1;
    if (x + size.width() > area.right() + 1)
        x = frame.left() - size.width() >= area.left() ? frame.left() - size.width()
                                                       : area.right() + 1 - size.width();
    const int y =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    move(std::max(x, area.left()), y);
}

void PreviewPanel::setController(ListView* list) {
    // A shown panel follows its list's cursor. A hidden one follows nothing: a list taking it again (F3
    // after the cursor moved or the folder changed) starts from its current row, never the one shown before.
    if (m_controller == list && isVisible())
        return;
    if (m_controller && m_controller != list)
        m_controller->endPreviewPanelControl(*this);
    m_controller = list;
    m_currentIndex = -1;
    if (list)
        list->beginPreviewPanelControl(*this);
    if (m_currentIndex < 0)
        load();
}

void PreviewPanel::setCurrentIndex(std::int64_t index) {
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    load();
}

void PreviewPanel::reload() {
    load();
}

std::int64_t PreviewPanel::numberOfItems() const {
    return m_controller ? m_controller->numberOfPreviewItems() : 0;
}

void PreviewPanel::load() {
    const std::uint64_t generation = ++m_generation;
    const auto item = m_controller ? m_controller->previewItem(m_currentIndex) : std::nullopt;
    m_image = QImage();
    m_text.clear();
    m_details.clear();
    m_name.clear();
    if (item && item->path)
        m_name = QString::fromStdString(Path::get(*item->path).name());
    update();
    if (!item || !item->path) {
        m_loaded = generation;
        return;
    }
    const std::string path = *item->path;
    QPointer<PreviewPanel> self(this);
    QThreadPool::globalInstance()->start([self, path, generation] {
        Loaded loaded = read(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, loaded = std::move(loaded)] {
                if (!self || self->m_generation != generation)
                    return;
                self->m_image = loaded.image;
                self->m_text = loaded.text;
                self->m_details = loaded.details;
                self->m_loaded = generation;
                self->update();
            },
            Qt::QueuedConnection);
    });
}

void PreviewPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QFontMetrics metrics(font());
    const QRect title(8, 8, width() - 16, metrics.height());
    painter.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter, m_name);
    const QRect body = rect().adjusted(8, title.bottom() + 8, -8, -8);
    if (!m_image.isNull()) {
        const QImage scaled =
            m_image.size().boundedTo(body.size()) == m_image.size()
                ? m_image
                : m_image.scaled(body.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(body.topLeft() + QPoint((body.width() - scaled.width()) / 2, 0), scaled);
    } else if (!m_text.isEmpty()) {
        painter.drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, m_text);
    } else if (!m_details.isEmpty()) {
        painter.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, m_details);
    }
}

void PreviewPanel::keyPressEvent(QKeyEvent* event) {
    if (m_controller && m_controller->handlePreviewKey(*event))
        return;
    QWidget::keyPressEvent(event);
}

void PreviewPanel::keyReleaseEvent(QKeyEvent* event) {
    if (m_controller && m_controller->handlePreviewKey(*event))
        return;
    QWidget::keyReleaseEvent(event);
}

} // namespace tovra
