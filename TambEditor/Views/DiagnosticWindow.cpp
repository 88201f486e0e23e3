/*
 * Builds one HTML text from a list of stamps and shows it in a borderless read-only text field
 * that fills a small tool window. The constructor does all the layout: it fixes the width first,
 * reads the resulting height from the document and sizes the window by it. From then on the window
 * only waits for a reason to close, through its own key and activation events and through a filter
 * on the whole application. Closing also deletes it, so holders need a guarded pointer.
 */
#include "TambEditor/Views/DiagnosticWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tamb {

namespace {

// Descriptions are the client's HTML: they may format but load nothing (no images, no style sheets).
class ResourcelessDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // An empty answer leaves an image or style sheet named in the HTML unresolved.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QString entryHtml(const Stamp& stamp) {
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return QStringLiteral("<p style=\"margin-top:15px; margin-bottom:5px\">"
                          "<span style=\"font-family:'%1'; font-size:12px; color:%2\">%3 </span>"
                          "<span style=\"font-size:13px; font-weight:600\">%4</span></p>"
                          "<div style=\"font-size:12px\">%5</div>")
        .arg(fixed, severityMarkColor(stamp.message.severity).name(), severityLetter(stamp.message.severity),
             stamp.message.title.toHtmlEscaped(), stamp.message.description);
}

} // namespace

DiagnosticWindow::DiagnosticWindow(const std::vector<Stamp>& stamps, QPoint anchor, QWidget* parent)
    : QWidget(parent, Qt::Tool) {
    // close() destroys the window, so the three ways of closing need no further clean-up.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Messages"));
    auto* document = new ResourcelessDocument(this);
    document->setDocumentMargin(5);
    QString html;
    for (const Stamp& stamp : stamps)
        html += entryHtml(stamp);
    document->setHtml(html);
    // The height read below depends on the line breaks, so the width has to be set before it.
    document->setTextWidth(panelWidth);

    text = new QTextEdit(this);
    text->setDocument(document);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);

    setMinimumSize(panelWidth, 50);
    const QScreen* screen = QGuiApplication::screenAt(anchor);
    // screenAt gives null for a point on no screen; 1000 then serves as the limit.
    const int screenHeight = screen ? screen->availableGeometry().height() : 1000;
    resize(panelWidth, std::min(int(document->size().height()) + 2, screenHeight));
    move(anchor + QPoint(5, 10));
    qApp->installEventFilter(this);
}

DiagnosticWindow::~DiagnosticWindow() = default;

QString DiagnosticWindow::html() const {
    return text->document()->toHtml();
}

bool DiagnosticWindow::eventFilter(QObject* watched, QEvent* event) {
    // Without a window manager activation is unreliable: a press in any other window closes the pop-up.
    if (event->type() == QEvent::MouseButtonPress) {
        // The application filter sees events for objects of all kinds; those that are not widgets
        // are passed over. The press itself is not consumed and still reaches its target.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() != this)
            close();
    }
    return QWidget::eventFilter(watched, event);
}

void DiagnosticWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void DiagnosticWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Activation may change before the window has first become active, so only a loss after a gain
    // closes it.
    if (isActiveWindow())
        wasActive = true;
    else if (wasActive)
        close();
}

} // namespace tamb
