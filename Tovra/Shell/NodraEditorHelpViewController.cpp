/*
 * Builds the help text and its button row as a plain widget, then connects that widget to the
 * controller. The button's click and the closing keys meet in onCloseButtonPressed(), which closes
 * the window. The constructor relies on the view being a HelpView and on the order of its layout
 * items, so makeHelpView() and the constructor must change together.
 */
#include "Tovra/Shell/NodraEditorHelpViewController.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace tovra {

namespace {

// Hands the keys its children leave to the controller.
class HelpView final : public QWidget {
public:
    // May be empty: keys then take the default path. It is set by the controller's constructor.
    std::function<bool(int)> keyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (keyDown && keyDown(event->key())) {
            event->accept();
            return;
        }
        // A key the controller declines goes to the base class, which by default ignores it so
        // that it travels on to the parent widget.
        QWidget::keyPressEvent(event);
    }
};

QWidget* makeHelpView() {
    auto* view = new HelpView;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* text = new QLabel(QStringLiteral(
        "<h3>Configuration editors</h3>"
        "<p>The text is checked as you type. The marks beside the lines show what the check found; click "
        "beside a marked line to read its messages.</p>"
        "<ul>"
        "<li><b>E</b>, error: the text does not parse, or a key binding is neither an action nor null. A "
        "text that does not parse is never saved.</li>"
        "<li><b>W</b>, warning: a value of the wrong kind, a deprecated key or action, an unknown action, "
        "or a value that only repeats the default.</li>"
        "<li><b>C</b>: the documentation of a known key.</li>"
        "</ul>"
        "<p><b>Ctrl+S</b> saves. Closing the window (<b>Ctrl+W</b>) saves as well; when the text has an "
        "error you choose between fixing it and reverting to the saved file.</p>"
        "<p>In Preferences the left side shows the defaults and cannot be edited; your settings on the "
        "right override them key by key.</p>"));
    text->setWordWrap(true);
    text->setMinimumWidth(440);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    // The stretch takes the free space on the left, so a button added later sits at the right
    // edge.
    buttons->addStretch();
    layout->addLayout(buttons);
    return view;
}

} // namespace

NodraEditorHelpViewController::NodraEditorHelpViewController(std::shared_ptr<RetainerService> retainer)
    : AbstractSimpleViewController(makeHelpView(), QStringLiteral("Editor Help"), std::move(retainer)) {
    // Item 0 is the text and item 1 the button row. Another item inserted before the row would
    // make this cast wrong.
    auto* buttons = static_cast<QHBoxLayout*>(view()->layout()->itemAt(1)->layout());
    m_closeButton = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(m_closeButton);
    // The button is also the context object, so the connection ends when the button is destroyed.
    QObject::connect(m_closeButton, &QPushButton::clicked, m_closeButton, [this] { onCloseButtonPressed(); });
    // The static cast holds because the view passed to the base class came from makeHelpView().
    static_cast<HelpView*>(view())->keyDown = [this](int key) { return keyDown(key); };
}

void NodraEditorHelpViewController::onCloseButtonPressed() {
    // Without a window there is nothing to close, and the call does nothing.
    if (QWidget* shown = window())
        shown->close();
}

bool NodraEditorHelpViewController::keyDown(int key) {
    // Return and the keypad's Enter are separate key codes in Qt, so both are listed. Other keys
    // return false and stay unhandled here.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    onCloseButtonPressed();
    return true;
}

} // namespace tovra
