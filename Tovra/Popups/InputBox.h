#pragma once

#include "Tovra/Popups/ByteTextField.h"
#include "Tovra/UI/SheetWindow.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovra {

class InputBox;
class SheetWindow;

// The input field of an InputBox: holds its box while the box is shown, selects on its first focus and
// completes on Tab.
class InputBoxTextField final : public ByteTextField {
    Q_OBJECT
public:
    explicit InputBoxTextField(QWidget* parent = nullptr) : ByteTextField(parent) {}

    std::shared_ptr<InputBox> inputBox;

    // Runs the box's completion: one offer replaces the text, several pop up a "Go to" menu under the field.
    // Offers that arrive after the text has changed are dropped.
    void complete();
    void onCompletionItemSelected(const std::string& bytes);
    // The next focus-in applies the box's selection: once, as the sheet opens. Later ones (a closed
    // completion menu, the window activated again) keep what was typed.
    void selectOnNextFocus() { m_selectionPending = true; }

protected:
    void showCompletionOffers(const std::vector<std::pair<QString, std::string>>& offers);
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::uint64_t m_completionRequest = 0;
    bool m_selectionPending = false;
};

// The sheet that asks for one line of text: a message, a field with the default value partly selected, OK
// and cancel. The handlers decide everything: OK does not close the box by itself. Selections count UTF-16
// units (QString indexes). While shown the box is held by its field and its sheet; when the sheet ends
// both let go and the handlers are dropped. Main thread only.
class InputBox final : public std::enable_shared_from_this<InputBox> {
public:
    using OkHandler = std::function<void(InputBox&, const QString&)>;
    using CancelHandler = std::function<void(InputBox&)>;
    // (location, length) of the part to select.
    using SelectionHandler = std::function<std::pair<int, int>(const QString&)>;
    // (menu title, bytes that replace the whole field) per offer.
    using CompletionOffers = std::vector<std::pair<QString, std::string>>;
    // Computes the offers for the field's bytes and hands them to deliver, on the main thread, at once or
    // later.
    using CompletionHandler =
        std::function<void(const std::string&, std::function<void(CompletionOffers)> deliver)>;

    static std::shared_ptr<InputBox> make(QString topTitle, QString message, QString okButtonText,
                                          QString cancelButtonText, QString defaultValue);

    OkHandler okHandler;
    CancelHandler cancelHandler;
    SelectionHandler selectionHandler;
    CompletionHandler completionHandler;

    const QString& topTitle() const { return m_topTitle; }
    const QString& message() const { return m_message; }
    const QString& defaultValue() const { return m_defaultValue; }
    // Makes the default value bytes (a name, a path), shown visibly (ByteTextField).
    void setDefaultBytes(const std::string& bytes);
    // What the field's text stands for (ByteTextField::bytes); the default value's before the box shows.
    std::string textBytes() const;

    // Shows the box as a sheet of parent.
    void beginSheet(QWidget* parent);
    // Ends the sheet.
    void close();
    void onOkPressedAction();
    void onCancelPressedAction();

    SheetWindow* window() const { return m_window; }
    InputBoxTextField* textView() const { return m_textView; }
    QLabel* messageView() const { return m_messageView; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QProgressBar* progressBar() const { return m_progressBar; }

private:
    InputBox(QString topTitle, QString message, QString okButtonText, QString cancelButtonText,
             QString defaultValue);
    QWidget* makeView();
    void sheetDidEnd();

    QPointer<QLabel> m_messageView;
    QPointer<InputBoxTextField> m_textView;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QProgressBar> m_progressBar;
    QPointer<SheetWindow> m_window;
    QString m_topTitle, m_message, m_defaultValue, m_cancelButtonText, m_okButtonText;
    std::optional<std::string> m_defaultBytes;
};

} // namespace tovra
