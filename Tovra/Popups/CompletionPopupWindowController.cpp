/*
 * Shows completion candidates as rows of a list and passes the chosen one to the delegate. The
 * owner sets the candidates, then calls reloadData to fill the rows and updateHeight to fit the
 * window to them, in that order, since the height is measured from the rows. The owner moves the
 * selection with moveUp and moveDown; a click or chooseSelectedCandidate ends the list's life by
 * closing it.
 */
#include "Tovra/Popups/CompletionPopupWindowController.h"

#include "Tovra/Popups/FieldText.h"
#include "Tovra/UI/PinnedWindowController.h"

#include <QApplication>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tovra {

CompletionPopupWindowController* CompletionPopupWindowController::make() {
    auto* controller = new CompletionPopupWindowController;
    PinnedWindowController::make(controller);
    return controller;
}

CompletionPopupWindowController::CompletionPopupWindowController()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      m_tableView(new QListWidget(this)), m_itemFont(QApplication::font()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    // A click chooses the row.
    connect(m_tableView, &QListWidget::itemClicked, this, [this] { chooseSelectedCandidate(); });
    updateHeight();
}

// Leaves the rows untouched: until reloadData runs, they still show the former candidates.
void CompletionPopupWindowController::setCandidates(std::vector<CompletionCandidate> candidates) {
    m_candidates = std::move(candidates);
}

void CompletionPopupWindowController::reloadData() {
    m_tableView->clear();
    m_tableView->setFont(m_itemFont);
    for (const auto& candidate : m_candidates)
        m_tableView->addItem(fieldText::visibleFromBytes(candidate.displayText));
    // Starts without a selection, so choosing does nothing until the user has moved to a row.
    m_tableView->setCurrentRow(-1);
}

void CompletionPopupWindowController::updateHeight() {
    int height = 0;
    if (!m_candidates.empty() && m_tableView->count() > 0) {
        const int rowHeight = std::max(m_tableView->sizeHintForRow(0), 1);
        // With rows of 20 pixels and a frame of 1, 10 rows give 202 pixels; 20 rows would give 402
        // and are cut to 300, the rest being scrolled.
        height = std::min(rowHeight * m_tableView->count() + 2 * m_tableView->frameWidth(), maximumHeight);
    }
    m_tableView->setFixedHeight(height);
    setFixedHeight(height);
}

void CompletionPopupWindowController::selectRowAndScrollToVisible(int row) {
    if (row < 0 || row >= m_tableView->count())
        return;
    m_tableView->setCurrentRow(row);
    m_tableView->scrollToItem(m_tableView->item(row));
}

void CompletionPopupWindowController::moveUp() {
    // Stops at the first row without wrapping: row -1 is out of range and ignored.
    selectRowAndScrollToVisible(m_tableView->currentRow() - 1);
}

void CompletionPopupWindowController::moveDown() {
    // Without a selection the current row is -1, so the first step down selects row 0.
    selectRowAndScrollToVisible(m_tableView->currentRow() + 1);
}

void CompletionPopupWindowController::chooseSelectedCandidate() {
    const int row = m_tableView->currentRow();
    // The rows and the candidates can differ in number between setCandidates and reloadData, so
    // the row is checked against both.
    if (row < 0 || row >= m_tableView->count() || static_cast<std::size_t>(row) >= m_candidates.size())
        return;
    // A copy, because the delegate may replace the candidates while it applies this one.
    const CompletionCandidate candidate = m_candidates[static_cast<std::size_t>(row)];
    if (m_delegate)
        m_delegate->applyCandidate(candidate);
    close();
}

} // namespace tovra
