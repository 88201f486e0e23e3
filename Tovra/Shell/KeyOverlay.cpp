/*
 * Each call to show() first cancels the pending timer, so a single countdown is under way at a
 * time. Without Alt the layer is hidden at once; with Alt a new countdown starts, and when it runs
 * out present() puts the layer over the dialog. The layer is a child of the dialog and may be
 * destroyed with it, which is why it is held through a QPointer.
 */
#include "Tovra/Shell/KeyOverlay.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tovra {

namespace {

class Layer final : public QWidget {
public:
    explicit Layer(QWidget* dialog) : QWidget(dialog) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName("tovra-key-overlay");
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 102)); }
};

class HotkeyLabel final : public QLabel {
public:
    HotkeyLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(11);
        setFont(font);
        setAlignment(Qt::AlignCenter);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        setPalette(palette);
        const QFontMetrics metrics(font);
        // 8 px wider than the text, which leaves 4 px on each side of the centred key.
        resize(metrics.horizontalAdvance(text) + 8, metrics.height());
    }

protected:
    // The yellow background goes first and QLabel draws the text over it. The inner block ends
    // this painter before the base class opens its own, as a widget takes one active painter at a
    // time.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 3, 3);
            painter.fillPath(path, Qt::yellow);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

KeyOverlay::KeyOverlay() = default;

KeyOverlay::~KeyOverlay() {
    *m_alive = false;
    m_timer.cancel();
    // Null when the dialog has already destroyed its child, and then the delete does nothing.
    delete m_layer.data();
}

QWidget* KeyOverlay::visibleLayer() const {
    return m_layer && m_layer->isVisible() ? m_layer.data() : nullptr;
}

void KeyOverlay::show(QWidget* dialog, Qt::KeyboardModifiers modifiers, std::vector<KeyOverlayLabel> labels) {
    m_timer.cancel();
    if (!modifiers.testFlag(Qt::AltModifier)) {
        if (m_layer)
            m_layer->hide();
        return;
    }
    if (!dialog)
        return;
    // The labels are moved into the timer item, which checks the alive flag before it touches this
    // object and the dialog before it presents.
    m_timer = platform::runAfter(
        delay, [this, alive = m_alive, target = QPointer<QWidget>(dialog), labels = std::move(labels)] {
            if (*alive && target)
                present(target, labels);
        });
}

void KeyOverlay::present(QWidget* dialog, const std::vector<KeyOverlayLabel>& labels) {
    // For the same live dialog the layer is reused and the labels passed in are ignored. A
    // destroyed dialog clears both pointers, so the next showing builds anew.
    if (!m_layer || m_labelledDialog != dialog) {
        delete m_layer.data();
        m_layer = new Layer(dialog);
        m_labelledDialog = dialog;
        ++m_builds;
        m_labels.clear();
        for (const auto& label : labels) {
            if (label.control)
                m_labels.emplace_back(new HotkeyLabel(label.key, m_layer), label.control);
        }
    }
    // Placed at each showing: the dialog may have changed its size or layout since.
    m_layer->setGeometry(dialog->rect());
    for (const auto& [hotkey, control] : m_labels) {
        // A label whose control was destroyed or moved out of the dialog is hidden, not removed,
        // so it can return at a later showing.
        const bool present = control && dialog->isAncestorOf(control);
        hotkey->setVisible(present);
        // A control at (40, 60) in the dialog gets its label at (37, 57).
        if (present)
            hotkey->move(control->mapTo(dialog, QPoint(0, 0)) - QPoint(3, 3));
    }
    m_layer->raise();
    m_layer->show();
}

} // namespace tovra
