/*
 * Builds a one-line text prompt on the first beginSheet and checks its text in three hops:
 * validate starts on the main thread, the validator and the refusal reason run on the global
 * queue, and the answer returns to the main queue, where it sets the button and the note. A shared
 * Validation object stands for the pending check, so a newer one can mark it stale. The callbacks
 * hold the dialog weakly, so the retainer or the caller decides how long it lives. Closing goes
 * through the sheet, whose hide event releases the retainer's hold.
 */
#include "Tovra/Popups/TextInputDialog.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/Tasks/DialogKeys.h"
#include "Tovra/UI/KeyOverlayService.h"
#include "Tovra/UI/RetainerService.h"
#include "Tovra/UI/SheetWindow.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovra {

// One check of the text, shared by the timer, the background job and the dialog. Only
// validatorCancelled is atomic, as the validator reads it on another thread; the two plain flags
// are touched on the main thread only.
struct TextInputDialog::Validation {
    // Set by the timer: the validator should stop.
    std::atomic<bool> validatorCancelled = false;
    // Set by a newer validation: the answer is stale.
    bool cancelled = false;
    // Return came while the button waited for this answer: an accepted text proceeds when it comes.
    bool proceedWhenAccepted = false;
};

// The dialog's window: a click anywhere closes the completion list, Escape and the close button cancel, and
// closing lets the retainer go.
class TextInputSheet final : public SheetWindow {
public:
    TextInputSheet(const QString& title, QWidget* content, QWidget* parent,
                   std::weak_ptr<TextInputDialog> dialog)
        : SheetWindow(title, content, parent), m_dialog(std::move(dialog)) {}

    // Goes through the cancel action, which decides whether the sheet closes. With no dialog left
    // to ask, it closes at once.
    void reject() override {
        if (const auto dialog = m_dialog.lock())
            dialog->onCancelPressed();
        else
            SheetWindow::reject();
    }
    // Closes without asking the dialog. The default cancel action calls close(), which comes here;
    // calling reject() instead would run the cancel action again, without end.
    void end() { SheetWindow::reject(); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            if (const auto dialog = m_dialog.lock())
                if (auto* field = dialog->inputField())
                    field->closeCompletionList();
        return SheetWindow::event(event);
    }
    void hideEvent(QHideEvent* event) override {
        SheetWindow::hideEvent(event);
        if (const auto dialog = m_dialog.lock())
            dialog->windowWillClose();
    }

private:
    std::weak_ptr<TextInputDialog> m_dialog;
};

std::shared_ptr<TextInputDialog> TextInputDialog::make(Environment environment) {
    if (Internal::isGlobalContextSet()) {
        if (!environment.retainer)
            environment.retainer = globalContext()->getService<RetainerService>();
        if (!environment.keyOverlay)
            environment.keyOverlay = [] { return globalContext()->findService<KeyOverlayService>(); };
    }
    // make_shared cannot reach the private constructor. The dialog has to be owned by a
    // shared_ptr, since weak_from_this and shared_from_this depend on it.
    return std::shared_ptr<TextInputDialog>(new TextInputDialog(std::move(environment)));
}

TextInputDialog::TextInputDialog(Environment environment) : m_environment(std::move(environment)) {}

TextInputDialog::~TextInputDialog() {
    if (m_validation)
        m_validation->cancelled = true;
    // Deleted later, not at once: the last reference may go while the window is still inside its
    // own hideEvent.
    if (m_window)
        m_window->deleteLater();
}

void TextInputDialog::loadWindow() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    m_label = new QLabel(labelText, view);
    m_label->setTextFormat(Qt::PlainText);
    m_inputField = new CompletionTextField(view);
    m_inputField->setMinimumWidth(400);
    m_inputField->setBytes(inputText);
    m_inputField->setCompleter(completer);
    m_note = new QLabel(view);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->hide();
    auto* buttons = new QDialogButtonBox(view);
    m_cancelButton = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    m_proceedButton = buttons->addButton(proceedText, QDialogButtonBox::AcceptRole);
    m_proceedButton->setDefault(true);
    m_cancelButton->setAutoDefault(false);
    layout->addWidget(m_label);
    layout->addWidget(m_inputField);
    layout->addWidget(m_note);
    layout->addWidget(buttons);

    auto* sheet = new TextInputSheet(titleText, view, nullptr, weak_from_this());
    m_window = sheet;
    auto* keys = new DialogKeys(*sheet, m_environment.keyOverlay);
    keys->bindEscape(m_cancelButton);

    const std::weak_ptr<TextInputDialog> weak = weak_from_this();
    QObject::connect(m_proceedButton, &QPushButton::clicked, m_proceedButton, [weak] {
        if (const auto dialog = weak.lock())
            dialog->onProceedPressed();
    });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_cancelButton, [weak] {
        if (const auto dialog = weak.lock())
            dialog->onCancelPressed();
    });
    QObject::connect(m_inputField, &QLineEdit::textEdited, m_inputField, [weak] {
        if (const auto dialog = weak.lock(); dialog && dialog->m_inputField)
            dialog->validate(dialog->m_inputField->bytes());
    });
    // Return typed before the check of the text answered is not lost: the text proceeds once accepted.
    QObject::connect(m_inputField, &QLineEdit::returnPressed, m_inputField, [weak] {
        // With the button enabled nothing is noted here. The wish is stored on the pending check,
        // so a later edit, which starts a new check, drops it.
        const auto dialog = weak.lock();
        if (dialog && dialog->m_validation && dialog->m_proceedButton &&
            !dialog->m_proceedButton->isEnabled())
            dialog->m_validation->proceedWhenAccepted = true;
    });
    // textEdited reports only the user's edits, so the initial text needs this check of its own.
    validate(inputText);
}

void TextInputDialog::beginSheet(QWidget* parent) {
    if (!m_window)
        loadWindow();
    if (!m_window)
        return;
    if (m_environment.retainer)
        m_environment.retainer->retain(shared_from_this());
    // setParent with a parent alone would clear the window flags and embed the sheet in the parent
    // as a child, so the flags are passed along.
    m_window->setParent(parent, m_window->windowFlags());
    m_inputField->setFocus();
    m_window->open();
}

void TextInputDialog::close() {
    if (auto* sheet = static_cast<TextInputSheet*>(m_window.data()))
        sheet->end();
}

void TextInputDialog::windowWillClose() {
    if (m_environment.retainer)
        m_environment.retainer->release(this);
}

void TextInputDialog::validate(const std::string& bytes) {
    // Typing "a", then "ab" before the first answer, leaves two jobs running. The first one's
    // answer is marked stale here and dropped on its return, so only "ab" sets the button.
    if (m_validation)
        m_validation->cancelled = true;
    auto validation = std::make_shared<Validation>();
    m_validation = validation;
    platform::runAfter(validatorTimeout, [validation] { validation->validatorCancelled = true; });
    // The job works on copies of the validator, the reason and the text, so later changes to the
    // dialog's fields on the main thread cannot race with it.
    platform::globalQueue().async(
        [weak = weak_from_this(), validation, validator = validator, reason = refusalReason, bytes] {
            const bool accepted = validator ? validator(bytes, validation->validatorCancelled) : false;
            const std::string why = !accepted && reason ? reason(bytes) : std::string();
            platform::mainQueue().async([weak, validation, accepted, why] {
                if (validation->cancelled)
                    return;
                const auto dialog = weak.lock();
                if (!dialog)
                    return;
                if (dialog->m_proceedButton)
                    dialog->m_proceedButton->setEnabled(accepted);
                if (dialog->m_note && dialog->m_note->text() != QString::fromStdString(why)) {
                    dialog->m_note->setText(QString::fromStdString(why));
                    dialog->m_note->setVisible(!why.empty());
                    // A note of two lines takes two lines' room.
                    if (dialog->m_window)
                        dialog->m_window->fitContentHeight();
                }
                if (dialog->m_validation == validation)
                    dialog->m_validation = nullptr;
                if (accepted && validation->proceedWhenAccepted)
                    dialog->onProceedPressed();
            });
        });
}

void TextInputDialog::onProceedPressed() {
    inputText = m_inputField ? m_inputField->bytes() : std::string();
    // The action is copied before the call, so it stays alive even if it replaces proceedAction
    // while it runs.
    if (auto action = proceedAction)
        action(*this);
}

void TextInputDialog::onCancelPressed() {
    if (auto action = cancelAction)
        action(*this);
}

} // namespace tovra
