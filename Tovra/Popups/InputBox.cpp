/*
 * Asks for one line of text in a sheet and leaves the outcome to handlers set by the caller.
 * beginSheet() builds the widgets, fills the field and opens the sheet without waiting; the
 * buttons, Escape and the window's close button then lead to a handler, which calls close() if the
 * sheet should end. Meanwhile the field and the sheet's finished connection own the box, while the
 * box and its buttons refer back weakly. Tab in the field asks the completion handler for offers,
 * and a single or chosen offer replaces the text.
 */
#include "Tovra/Popups/InputBox.h"

#include "Tovra/Popups/FieldText.h"
#include "Tovra/Popups/ShownBytes.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/UI/SheetWindow.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovra {

namespace {

// Escape and the window's close button go through the box's cancel handler, which decides whether the
// sheet ends.
class InputBoxSheet final : public SheetWindow {
public:
    InputBoxSheet(const QString& title, QWidget* content, QWidget* parent, std::weak_ptr<InputBox> box)
        : SheetWindow(title, content, parent), m_box(std::move(box)) {}

    void reject() override {
        if (const auto box = m_box.lock())
            box->onCancelPressedAction();
        else
            SheetWindow::reject();
    }
    // Goes past the override above. Through reject() the default cancel handler, which calls
    // close(), would come back here without end.
    void end() { SheetWindow::reject(); }

private:
    std::weak_ptr<InputBox> m_box;
};

} // namespace

std::shared_ptr<InputBox> InputBox::make(QString topTitle, QString message, QString okButtonText,
                                         QString cancelButtonText, QString defaultValue) {
    // The constructor is private, so a box can only be born inside a shared_ptr, which
    // shared_from_this() in beginSheet() needs.
    return std::shared_ptr<InputBox>(new InputBox(std::move(topTitle), std::move(message),
                                                  std::move(okButtonText), std::move(cancelButtonText),
                                                  std::move(defaultValue)));
}

InputBox::InputBox(QString topTitle, QString message, QString okButtonText, QString cancelButtonText,
                   QString defaultValue)
    : cancelHandler([](InputBox& box) { box.close(); }), selectionHandler([](const QString& text) {
          // By default the whole text is selected: "report.txt" gives (0, 10).
          return std::pair<int, int>(0, static_cast<int>(text.size()));
      }),
      m_topTitle(std::move(topTitle)), m_message(std::move(message)), m_defaultValue(std::move(defaultValue)),
      m_cancelButtonText(std::move(cancelButtonText)), m_okButtonText(std::move(okButtonText)) {}

QWidget* InputBox::makeView() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    m_messageView = new QLabel(view);
    m_messageView->setTextFormat(Qt::PlainText);
    m_textView = new InputBoxTextField(view);
    m_textView->setMinimumWidth(400);
    m_progressBar = new QProgressBar(view);
    // Equal limits make Qt show a busy indicator without a percentage; close() sets a real range
    // to stop it.
    m_progressBar->setRange(0, 0);
    auto* buttons = new QDialogButtonBox(view);
    m_cancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_okButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_okButton->setDefault(true);
    // Keeps the cancel button from becoming the default when it gets the focus, so Return there
    // does not press it by that route.
    m_cancelButton->setAutoDefault(false);
    layout->addWidget(m_messageView);
    layout->addWidget(m_textView);
    layout->addWidget(m_progressBar);
    layout->addWidget(buttons);
    // A weak pointer, so the button does not prolong the box's life.
    QObject::connect(m_okButton, &QPushButton::clicked, m_okButton, [weak = weak_from_this()] {
        if (const auto box = weak.lock())
            box->onOkPressedAction();
    });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_cancelButton, [weak = weak_from_this()] {
        if (const auto box = weak.lock())
            box->onCancelPressedAction();
    });
    return view;
}

void InputBox::beginSheet(QWidget* parent) {
    QWidget* view = makeView();
    // A strong reference, which sheetDidEnd() clears.
    m_textView->inputBox = shared_from_this();
    if (m_defaultBytes)
        m_textView->setBytes(*m_defaultBytes);
    else
        m_textView->setText(m_defaultValue);
    // Must come before the field gets the focus, and after the text is set, since the selection is
    // computed from that text.
    m_textView->selectOnNextFocus();
    m_progressBar->hide();
    m_messageView->setText(m_message);
    m_okButton->setText(m_okButtonText);
    m_cancelButton->setText(m_cancelButtonText);

    auto* sheet = new InputBoxSheet(m_topTitle, view, parent, weak_from_this());
    // The sheet's completion holds the box until the sheet ends.
    QObject::connect(sheet, &QDialog::finished, sheet, [box = shared_from_this(), sheet] {
        box->sheetDidEnd();
        // The sheet is still emitting its signal here, so it is deleted later, from the event
        // loop. The box reference in this lambda goes with it.
        sheet->deleteLater();
    });
    m_window = sheet;
    m_textView->setFocus();
    sheet->open();
}

void InputBox::setDefaultBytes(const std::string& bytes) {
    m_defaultBytes = bytes;
    // The text is for display. beginSheet() and textBytes() prefer the stored bytes, because the
    // visible form need not convert back to them.
    m_defaultValue = ShownBytes(bytes).text();
}

std::string InputBox::textBytes() const {
    // The field pointer turns null once the sheet is deleted; from then on this answers with the
    // default value again, so read the typed bytes before that.
    if (m_textView)
        return m_textView->bytes();
    return m_defaultBytes ? *m_defaultBytes : fieldText::toBytes(m_defaultValue);
}

void InputBox::sheetDidEnd() {
    if (m_textView)
        m_textView->inputBox = nullptr;
    m_window = nullptr;
    // Handlers may have captured owners of the box, so they are released here. To show the box
    // again, set both anew.
    okHandler = nullptr;
    cancelHandler = nullptr;
}

void InputBox::close() {
    if (m_progressBar)
        m_progressBar->setRange(0, 1);
    // The cast holds because beginSheet() stores nothing but an InputBoxSheet here. After the end
    // the pointer is null and another close() does nothing to the sheet.
    if (auto* sheet = static_cast<InputBoxSheet*>(m_window.data()))
        sheet->end();
}

void InputBox::onOkPressedAction() {
    // The handler may end the sheet, which drops it: call a copy.
    if (auto handler = okHandler)
        handler(*this, m_textView ? m_textView->text() : QString());
}

void InputBox::onCancelPressedAction() {
    // A copy here too: the default handler closes the box, and sheetDidEnd() then clears
    // cancelHandler while it runs.
    if (auto handler = cancelHandler)
        handler(*this);
}

void InputBoxTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!m_selectionPending || !inputBox || !inputBox->selectionHandler)
        return;
    // Cleared before the answer is checked, so a refused range is not tried again at the next
    // focus.
    m_selectionPending = false;
    const auto [location, length] = inputBox->selectionHandler(text());
    if (location < 0 || length < 0 || length < location)
        return;
    setSelection(location, length);
}

bool InputBoxTextField::event(QEvent* event) {
    // Tab completes; it never moves the focus.
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Tab && !(key.modifiers() & ~Qt::KeypadModifier)) {
            complete();
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void InputBoxTextField::complete() {
    if (!inputBox || !inputBox->completionHandler)
        return;
    const std::string requested = bytes();
    const QString shown = text();
    // Raised before the handler runs, since it may deliver at once. A second Tab on the same text
    // makes the first answer stale, while an edit is caught by comparing the text.
    const std::uint64_t request = ++m_completionRequest;
    QPointer<InputBoxTextField> field(this);
    inputBox->completionHandler(requested, [field, shown, request](InputBox::CompletionOffers offers) {
        if (field && field->m_completionRequest == request && field->text() == shown)
            field->showCompletionOffers(offers);
    });
}

void InputBoxTextField::showCompletionOffers(const std::vector<std::pair<QString, std::string>>& offers) {
    if (offers.empty())
        return;
    if (offers.size() == 1) {
        setBytes(offers.front().second);
        return;
    }
    auto* menu = new SmartMenu("Go to", 0, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [title, replacement] : offers) {
        QAction* item = menu->addAction(SmartMenu::escapedTitle(title));
        // The lambda copies the bytes because popup() returns at once and the offers are gone when
        // the user picks.
        connect(item, &QAction::triggered, this,
                [this, replacement = replacement] { onCompletionItemSelected(replacement); });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void InputBoxTextField::onCompletionItemSelected(const std::string& bytes) {
    setBytes(bytes);
    // Puts the caret at the end with nothing selected, so typing continues the inserted text.
    end(false);
}

} // namespace tovra
