#pragma once

#include "Tovra/Popups/ByteTextField.h"
#include "Tovra/Popups/CompletionCandidate.h"
#include "Tovra/Popups/CompletionPopupWindowController.h"

#include <QPointer>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovra {

enum class CompletionComputationMode {
    anyChange, // candidates follow every change of the text
    tabPress,  // computed on Tab; after a change only while the list is open
};

// The editing commands the field's keys stand for.
enum class EditingCommand { moveUp, moveDown, insertTab, insertNewline, cancelOperation, other };

// A single-line field for bytes (ByteTextField) that completes what is typed: its completer turns the
// field's bytes into candidates, one
// candidate is inserted at once, several open a list under the field that the field's keys drive. Only the
// result of the latest request for the field's current text is taken. Main thread only.
class CompletionTextField : public ByteTextField, public CompletionPopupDelegate {
    Q_OBJECT
public:
    explicit CompletionTextField(QWidget* parent = nullptr);
    ~CompletionTextField() override;

    void setCompleter(Completer completer) { m_completer = std::move(completer); }
    const Completer& completer() const { return m_completer; }
    CompletionComputationMode completionComputationMode() const { return m_mode; }
    void setCompletionComputationMode(CompletionComputationMode mode) { m_mode = mode; }

    const std::optional<std::vector<CompletionCandidate>>& candidates() const { return m_candidates; }
    void setCandidates(std::optional<std::vector<CompletionCandidate>> candidates);
    bool completionRequested() const { return m_completionRequested; }
    // The open list, null when none.
    CompletionPopupWindowController* completionController() const;

    // Answers whether the command was consumed.
    bool handleCommand(EditingCommand command);
    static EditingCommand commandFor(const QKeyEvent& event);

    void applyCandidate(const CompletionCandidate& candidate) override;
    void requestCompletion();
    void showCandidates(const std::vector<CompletionCandidate>& candidates);
    void closeCompletionList();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textDidChange();

    QPointer<CompletionPopupWindowController> m_completionController;
    CompletionComputationMode m_mode = CompletionComputationMode::tabPress;
    Completer m_completer;
    std::optional<std::vector<CompletionCandidate>> m_candidates;
    bool m_completionRequested = false;
    std::uint64_t m_latestRequest = 0;
};

} // namespace tovra
