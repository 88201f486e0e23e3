#include "Tovra/ListView/PreviewPanel.h"

#include "Tovra/ListView/ListView.h"
#include "Tovra/UI/LocalFileDevice.h"
#include "TovraApi/FileModel/Path.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QThreadPool>

namespace tovra {

namespace {

PreviewPanel* sharedPanel = nullptr;

struct Loaded {
    QImage image;
    QString text;
};

// Runs on a worker thread.
Loaded read(const std::string& path) {
    Loaded result;
    const auto file = openLocalFileDevice(path);
    if (!file)
        return result;
    QImageReader reader(file.get());
    if (reader.canRead()) {
        result.image = reader.read();
        if (!result.image.isNull())
            return result;
    }
    if (file->seek(0))
        result.text = QString::fromUtf8(file->read(PreviewPanel::textLimit));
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
