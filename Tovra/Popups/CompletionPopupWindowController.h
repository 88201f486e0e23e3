#pragma once

#include "Tovra/Popups/CompletionCandidate.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <vector>

class QListWidget;

namespace tovra {

// Receives the candidate the user chose in a completion list.
class CompletionPopupDelegate {
public:
    virtual ~CompletionPopupDelegate() = default;
    virtual void applyCandidate(const CompletionCandidate& candidate) = 0;
};

// The floating list of completion candidates under a field: a frameless window that never takes the
// keyboard (the field's keys drive it), at most 300 pixels high. It keeps itself alive while open and is
// deleted once closed.
class CompletionPopupWindowController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumHeight = 300;

    // A new open-able list; pinned until its window closes.
    static CompletionPopupWindowController* make();

    QListWidget* tableView() const { return m_tableView; }
    const std::vector<CompletionCandidate>& candidates() const { return m_candidates; }
    void setCandidates(std::vector<CompletionCandidate> candidates);
    void setItemFont(const QFont& font) { m_itemFont = font; }
    void setDelegate(CompletionPopupDelegate* delegate) { m_delegate = delegate; }

    void moveUp();
    void moveDown();
    // Hands the selected row's candidate to the delegate and closes; nothing without a selected row.
    void chooseSelectedCandidate();
    void reloadData();
    void updateHeight();

private:
    CompletionPopupWindowController();
    void selectRowAndScrollToVisible(int row);

    QListWidget* m_tableView;
    std::vector<CompletionCandidate> m_candidates;
    QFont m_itemFont;
    CompletionPopupDelegate* m_delegate = nullptr;
};

} // namespace tovra
