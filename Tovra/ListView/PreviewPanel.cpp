#include "Tovra/ListView/PreviewPanel.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/ListView/ListView.h"
#include "Tovra/UI/LocalFileDevice.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Path.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/Plugins/Metrics.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tovra {

namespace {

using platform::text::visibleName;

PreviewPanel* sharedPanel = nullptr;

struct Loaded {
    QImage image;
    QString text;
    // For a file shown without its content: what it is, its size (formatted on the main thread) and why
    // its content could not be read.
    QString kind;
    std::optional<std::int64_t> size;
    QString failure;
    // The version read, taken before the content.
    PreviewFileVersions versions;
};

PreviewFileVersion versionOf(const struct stat& record) {
    return {std::uint64_t(record.st_dev), std::uint64_t(record.st_ino), std::uint32_t(record.st_mode),
            std::int64_t(record.st_size), record.st_mtim.tv_sec,        record.st_mtim.tv_nsec,
            record.st_ctim.tv_sec,        record.st_ctim.tv_nsec};
}

// Runs on a worker thread.
PreviewFileVersions versionsOf(const std::string& path) {
    PreviewFileVersions versions;
    struct stat record {};
    if (::lstat(path.c_str(), &record) != 0)
        return versions;
    versions.item = versionOf(record);
    if (S_ISLNK(record.st_mode) && ::stat(path.c_str(), &record) == 0)
        versions.target = versionOf(record);
    return versions;
}

QString errorText(int error) {
    return QString::fromStdString(TovraError::posixRaw(error).description());
}

// What an item that is no regular file is; empty for a regular file.
QString specialKind(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("Folder");
    case S_IFIFO:
        return QStringLiteral("Named pipe (FIFO)");
    case S_IFSOCK:
        return QStringLiteral("Socket");
    case S_IFCHR:
        return QStringLiteral("Character device");
    case S_IFBLK:
        return QStringLiteral("Block device");
    case S_IFLNK:
        return QStringLiteral("Symbolic link");
    default:
        return {};
    }
}

// The head of a file as text: UTF-8 where it is valid UTF-8, each other byte as its Latin-1 character (a
// file in Latin-1 or another 8-bit encoding is text all the same); none for a zero byte. A last sequence
// that the limit cut, when the head is not the whole file, is left out, not shown as other characters.
std::optional<QString> textOf(const QByteArray& head, bool isWholeFile) {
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
    if (platform::text::isValidUtf8(text))
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString shown;
    shown.reserve(qsizetype(text.size()));
    for (const auto& span : platform::text::codePoints(text)) {
        if (span.codePoint)
            shown.append(QString::fromUtf8(text.data() + span.offset, qsizetype(span.length)));
        else
            shown.append(QChar(char16_t(static_cast<unsigned char>(text[span.offset]))));
    }
    return shown;
}

// Runs on a worker thread. Reads at most PreviewPanel::textLimit bytes of a file that is no picture. Only
// regular files (and links to them) are opened: a FIFO or a device is named, never read.
Loaded read(const std::string& path) {
    Loaded result;
    struct stat record {};
    if (::lstat(path.c_str(), &record) != 0) {
        result.failure = QStringLiteral("Can't be read: ") + errorText(errno);
        return result;
    }
    if (S_ISLNK(record.st_mode)) {
        std::string target(4096, '\0');
        const auto length = ::readlink(path.c_str(), target.data(), target.size());
        target.resize(length > 0 ? std::size_t(length) : 0);
        struct stat linked {};
        const QString to =
            QStringLiteral(" to \"") + QString::fromStdString(visibleName(target)) + QLatin1Char('"');
        if (::stat(path.c_str(), &linked) != 0) {
            result.kind = specialKind(record.st_mode) + to;
            result.failure = QStringLiteral("Its target can't be reached: ") + errorText(errno);
            return result;
        }
        if (!S_ISREG(linked.st_mode)) {
            result.kind = specialKind(record.st_mode) + to + QStringLiteral(", a ") +
                          specialKind(linked.st_mode).toLower();
            return result;
        }
        record = linked;
    }
    if (!S_ISREG(record.st_mode)) {
        result.kind = specialKind(record.st_mode);
        if (result.kind.isEmpty())
            result.kind = QStringLiteral("Special file");
        return result;
    }
    const QString name = QString::fromStdString(Path::get(path).name());
    const auto file = openLocalFileDevice(path);
    if (!file) {
        const int error = errno;
        result.kind = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        result.size = std::int64_t(record.st_size);
        result.failure = QStringLiteral("Can't be read: ") + errorText(error);
        return result;
    }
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
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, head);
    const bool whole = file->atEnd() || head.size() >= size;
    auto text = textOf(head, whole);
    if (text && (head.isEmpty() || type.inherits(QStringLiteral("text/plain")) ||
                 type.name() == QStringLiteral("application/octet-stream"))) {
        result.text = std::move(*text);
        return result;
    }
    result.kind = type.comment();
    result.size = std::int64_t(size);
    return result;
}

// The size as the file lists write it.
QString sizeText(std::int64_t size) {
    const auto metrics = Internal::isGlobalContextSet() ? globalContext()->metrics() : nullptr;
    if (metrics)
        return QString::fromStdString(metrics->formatSize(size));
    return QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

// The kind, the size and why the content could not be read, one a line, each where known.
QString details(const Loaded& loaded) {
    QStringList lines;
    if (!loaded.kind.isEmpty() || loaded.size)
        lines << loaded.kind;
    if (loaded.size)
        lines << sizeText(*loaded.size);
    if (!loaded.failure.isEmpty())
        lines << loaded.failure;
    return lines.join(QLatin1Char('\n'));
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
    // The same row number may hold another file now (the one shown was deleted, say), or the same file
    // changed: only the disk can tell, to the nanosecond, so it is asked.
    const auto next = item(index);
    const bool sameFile =
        index == m_currentIndex && next && m_item && next->path && next->path == m_item->path;
    if (index == m_currentIndex && next == m_item && !sameFile)
        return;
    m_currentIndex = index;
    load(sameFile, sameFile);
}

std::optional<PreviewItemForPath> PreviewPanel::item(std::int64_t index) const {
    return m_controller ? m_controller->previewItem(index) : std::nullopt;
}

void PreviewPanel::reload() {
    load();
}

std::int64_t PreviewPanel::numberOfItems() const {
    return m_controller ? m_controller->numberOfPreviewItems() : 0;
}

void PreviewPanel::load(bool keepShown, bool onlyIfChanged) {
    const std::uint64_t generation = ++m_generation;
    m_item = item(m_currentIndex);
    const auto& item = m_item;
    // A check that supersedes a read of another file finds no version shown, and reads.
    std::optional<PreviewFileVersions> known = onlyIfChanged ? m_shownVersions : std::nullopt;
    if (!keepShown) {
        m_shownVersions.reset();
        m_image = QImage();
        m_text.clear();
        m_details.clear();
        m_name.clear();
        if (item && item->path)
            m_name = QString::fromStdString(visibleName(Path::get(*item->path).name()));
        update();
    }
    if (!item || !item->path) {
        m_loaded = generation;
        return;
    }
    const std::string path = *item->path;
    QPointer<PreviewPanel> self(this);
    QThreadPool::globalInstance()->start([self, path, generation, known = std::move(known)] {
        auto versions = versionsOf(path);
        // Unchanged on the disk: what is shown stays.
        const bool unchanged = known && *known == versions;
        Loaded loaded;
        if (!unchanged) {
            loaded = read(path);
            loaded.versions = std::move(versions);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, unchanged, loaded = std::move(loaded)] {
                if (!self || self->m_generation != generation || unchanged)
                    return;
                self->m_shownVersions = loaded.versions;
                self->m_image = loaded.image;
                self->m_text = loaded.text;
                self->m_details = details(loaded);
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
