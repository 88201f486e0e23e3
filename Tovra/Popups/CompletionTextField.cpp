/*
 * Turns keys and edits in a line field into completion requests, and their answers into inserted
 * text or an open list. An edit discards the stored candidates; it or a Tab may start a request,
 * whose answer returns through the main queue and is dropped if a newer request or another text
 * has replaced it. A pending flag, raised by Tab or by an edit under an open list, decides whether
 * an accepted answer acts at once or is stored for the next Tab. While the list is visible,
 * unmodified arrows, Tab, Return and Escape drive it.
 */
#include "Tovra/Popups/CompletionTextField.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace tovra {

// The initial completer delivers an empty list, so a request can run before setCompleter() is
// called.
CompletionTextField::CompletionTextField(QWidget* parent)
    : ByteTextField(parent),
      m_completer([](const std::string&, CompletionDelivery deliver) { deliver({}); }) {
    connect(this, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

CompletionTextField::~CompletionTextField() {
    // The QPointer does not own the list, and the list has this field as its delegate, so it must
    // not stay open after the field.
    closeCompletionList();
}

CompletionPopupWindowController* CompletionTextField::completionController() const {
    return m_completionController && m_completionController->isVisible() ? m_completionController.data()
                                                                         : nullptr;
}

void CompletionTextField::closeCompletionList() {
    if (m_completionController)
        m_completionController->close();
    m_completionController = nullptr;
}

void CompletionTextField::requestCompletion() {
    const QString text = this->text();
    // If requests 4 and 5 are both under way, the late answer to 4 is dropped by its number. The
    // text is compared too because not every edit starts a request: in tabPress mode with the list
    // closed the number stays the same.
    const std::uint64_t request = ++m_latestRequest;
    QPointer<CompletionTextField> field(this);
    m_completer(bytes(), [field, request, text](std::vector<CompletionCandidate> list) {
        // A completer may deliver on another thread or before it returns. The queue brings the
        // answer to the main thread and lets the caller finish first.
        platform::mainQueue().async([field, request, text, list = std::move(list)]() mutable {
            // A result for older text would replace parts of text it was not computed for.
            if (field && field->m_latestRequest == request && field->text() == text)
                field->setCandidates(std::move(list));
        });
    });
}

// No value means not computed for the present text; an empty vector means computed without a
// match, so the next Tab does not ask again.
void CompletionTextField::setCandidates(std::optional<std::vector<CompletionCandidate>> candidates) {
    m_candidates = std::move(candidates);
    if (!m_candidates)
        return;
    if (auto* open = completionController()) {
        open->setCandidates(*m_candidates);
        open->reloadData();
        open->updateHeight();
        return;
    }
    if (!m_completionRequested)
        return;
    // Lowered before acting, so one request for completion leads to one insertion or one list.
    m_completionRequested = false;
    if (m_candidates->size() == 1)
        applyCandidate(m_candidates->front());
    else
        showCandidates(*m_candidates);
}

void CompletionTextField::showCandidates(const std::vector<CompletionCandidate>& candidates) {
    closeCompletionList();
    if (!window() || candidates.empty())
        return;
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
    auto* controller = CompletionPopupWindowController::make();
    controller->setItemFont(font());
    controller->setCandidates(candidates);
    controller->reloadData();
    controller->setDelegate(this);
    // A field 120 pixels wide gets a list of 200, a field of 350 a list of 350.
    controller->setFixedWidth(std::max(width(), 200));
    controller->updateHeight();
    controller->move(bottomLeft + QPoint(5, 5));
    m_completionController = controller;
    controller->show();
}

void CompletionTextField::applyCandidate(const CompletionCandidate& candidate) {
    closeCompletionList();
    // The range counts UTF-16 units of the bytes the completer was given (one for a byte that is not UTF-8);
    // the field shows some bytes by longer symbols.
    const std::string current = bytes();
    // Units become bytes, then positions in the shown text. For "é/ma" the range {2, 2} gives
    // bytes 3 to 5, since é is one unit but two bytes. An offset that cannot be mapped leaves the
    // text untouched.
    const auto from = platform::text::byteOffset(current, candidate.range.location);
    const auto to = platform::text::byteOffset(current, candidate.range.location + candidate.range.length);
    if (!from || !to || *to < *from)
        return;
    const qsizetype location = textOffset(*from);
    const qsizetype length = textOffset(*to) - location;
    // Selecting the range and typing over it is one step of the field's undo.
    setSelection(location, length);
    // An empty range, as after the slash of "src/", selects nothing, so the caret is put where the
    // text must go in.
    if (length == 0)
        setCursorPosition(location);
    insertBytes(candidate.insertText);
}

void CompletionTextField::textDidChange() {
    // An open list stays open through the edit and is refilled when the new answer arrives.
    const bool wasVisible = completionController() != nullptr;
    setCandidates(std::nullopt);
    if (m_mode == CompletionComputationMode::anyChange) {
        requestCompletion();
        if (wasVisible)
            m_completionRequested = true;
    } else if (wasVisible) {
        requestCompletion();
        // Setting the flag after the request is early enough, because the answer comes through the
        // main queue. If the list has closed by then, the flag lets the answer open it again.
        m_completionRequested = true;
    }
}

bool CompletionTextField::handleCommand(EditingCommand command) {
    if (auto* list = completionController()) {
        switch (command) {
        case EditingCommand::moveUp:
            list->moveUp();
            return true;
        case EditingCommand::moveDown:
            list->moveDown();
            return true;
        case EditingCommand::insertTab:
        case EditingCommand::insertNewline:
            list->chooseSelectedCandidate();
            return true;
        case EditingCommand::cancelOperation:
            closeCompletionList();
            return true;
        case EditingCommand::other:
            return false;
        }
        return false;
    }
    // With no list open Tab is the one command taken. It counts as consumed even when there are no
    // candidates, so the focus stays in the field.
    if (command != EditingCommand::insertTab)
        return false;
    if (!m_candidates) {
        m_completionRequested = true;
        requestCompletion();
    } else if (m_candidates->size() == 1) {
        applyCandidate(m_candidates->front());
    } else {
        showCandidates(*m_candidates);
    }
    return true;
}

EditingCommand CompletionTextField::commandFor(const QKeyEvent& event) {
    // The keypad modifier is not in this mask, so Enter on the keypad still chooses a candidate.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return EditingCommand::other;
    switch (event.key()) {
    case Qt::Key_Up:
        return EditingCommand::moveUp;
    case Qt::Key_Down:
        return EditingCommand::moveDown;
    case Qt::Key_Tab:
        return EditingCommand::insertTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return EditingCommand::insertNewline;
    case Qt::Key_Escape:
        return EditingCommand::cancelOperation;
    default:
        return EditingCommand::other;
    }
}

bool CompletionTextField::event(QEvent* event) {
    // Tab would move the focus before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (commandFor(key) == EditingCommand::insertTab && handleCommand(EditingCommand::insertTab)) {
            key.accept();
            return true;
        }
    }
    // Escape with the list open is ours, not a shortcut of the dialog.
    if (event->type() == QEvent::ShortcutOverride && completionController()) {
        const auto command = commandFor(static_cast<QKeyEvent&>(*event));
        // Accepting the override makes Qt send the key on as an ordinary key press, which then
        // reaches handleCommand().
        if (command != EditingCommand::other) {
            event->accept();
            return true;
        }
    }
    return ByteTextField::event(event);
}

void CompletionTextField::keyPressEvent(QKeyEvent* event) {
    const auto command = commandFor(*event);
    // Tab was dealt with in event(). Commands refused here, such as Return with no list open, go
    // on to the base class.
    if (command != EditingCommand::other && command != EditingCommand::insertTab && handleCommand(command)) {
        event->accept();
        return;
    }
    ByteTextField::keyPressEvent(event);
}

void CompletionTextField::focusOutEvent(QFocusEvent* event) {
    // A popup of the field's own (its context menu) does not end the editing.
    if (event->reason() != Qt::PopupFocusReason)
        closeCompletionList();
    ByteTextField::focusOutEvent(event);
}

} // namespace tovra
