#pragma once

#include "Tovra/Popups/CompletionCandidate.h"
#include "Tovra/Popups/CompletionTextField.h"
#include "Tovra/UI/SheetWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace tovra {

class DialogKeys;
class KeyOverlayService;
class RetainerService;
class SheetWindow;

// The sheet that asks for one line of text with completion: the proceed button is enabled only while the
// validator accepts the text. Validation runs in the background; each new one makes the last one's answer
// stale, and a validator still running after 0.5 s is told to stop (what it answers then still counts).
// The retainer holds the dialog while it is shown. Main thread only.
class TextInputDialog final : public std::enable_shared_from_this<TextInputDialog> {
public:
    // Runs on a background thread; cancelled turns true once the validation runs too long.
    using Validator = std::function<bool(const std::string& text, const std::atomic<bool>& cancelled)>;

    struct Environment {
        std::shared_ptr<RetainerService> retainer;
        std::function<std::shared_ptr<KeyOverlayService>()> keyOverlay;
    };

    static constexpr auto validatorTimeout = std::chrono::milliseconds(500);

    // Without an environment, the global context's services.
    static std::shared_ptr<TextInputDialog> make(Environment environment = {});
    ~TextInputDialog();

    QString titleText = "Text Input";
    QString labelText = "Value";
    // Bytes (a name, a path): the field shows them visibly and gives back what its text stands for
    // (ByteTextField); proceeding sets them to the field's.
    std::string inputText;
    QString proceedText = "Proceed";
    QString cancelText = "Cancel";
    std::function<void(TextInputDialog&)> proceedAction = [](TextInputDialog&) {};
    std::function<void(TextInputDialog&)> cancelAction = [](TextInputDialog& dialog) { dialog.close(); };
    Validator validator = [](const std::string& text, const std::atomic<bool>&) { return !text.empty(); };
    // Runs on the background thread after the validator refused a text: why, in a sentence shown under the
    // field; empty when there is nothing to say.
    std::function<std::string(const std::string& text)> refusalReason;
    // Handed to the field when the window is made; later changes go to inputField() directly.
    Completer completer = [](const std::string&, CompletionDelivery deliver) { deliver({}); };

    // Shows the dialog as a sheet of parent.
    void beginSheet(QWidget* parent);
    void close();
    // Checks the bytes the field's text stands for.
    void validate(const std::string& bytes);
    void onProceedPressed();
    void onCancelPressed();

    SheetWindow* window() const { return m_window; }
    CompletionTextField* inputField() const { return m_inputField; }
    QPushButton* proceedButton() const { return m_proceedButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* label() const { return m_label; }
    // The refusal reason of the last text checked; hidden while there is none.
    QLabel* note() const { return m_note; }
    bool isValidating() const { return static_cast<bool>(m_validation); }

private:
    struct Validation;
    friend class TextInputSheet;

    explicit TextInputDialog(Environment environment);
    void loadWindow();
    void windowWillClose();

    Environment m_environment;
    QPointer<SheetWindow> m_window;
    QPointer<CompletionTextField> m_inputField;
    QPointer<QPushButton> m_proceedButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QLabel> m_label;
    QPointer<QLabel> m_note;
    std::shared_ptr<Validation> m_validation;
};

} // namespace tovra
