/*
 * Keeps two parallel lists, the predicates and their chip widgets, where index i in one belongs to
 * index i in the other. setQuery() rebuilds all chips from the predicates, while removeChip()
 * takes one entry out of both lists and then reports the edit. User edits reach listeners through
 * queryEdited(); changes made by setQuery() do not.
 */
#include "Tovra/Popups/SearchBarQueryField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace tovra {

namespace {

// Inner blanks stay: for "  a b\t" the first kept index is 2 and the last is 4, so 3 characters,
// "a b", are returned. Text of blanks alone gives an empty string.
std::string trimmedOfSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

SearchBarQueryField::SearchBarQueryField(QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_lineEdit(new QLineEdit(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    m_lineEdit->setFrame(false);
    m_lineEdit->installEventFilter(this);
    m_layout->addWidget(m_lineEdit, 1);
    setFocusProxy(m_lineEdit);
    // textEdited fires for the user's edits and not for setText(), which is what keeps setQuery()
    // from reporting itself.
    connect(m_lineEdit, &QLineEdit::textEdited, this, &SearchBarQueryField::queryEdited);
}

SearchBarQuery SearchBarQueryField::query() const {
    return SearchBarQuery{trimmedOfSpacesAndTabs(m_lineEdit->text().toStdString()), m_predicates};
}

void SearchBarQueryField::setQuery(const SearchBarQuery& query, bool selectAll) {
    m_predicates = query.predicates;
    rebuildChips();
    // Also silences textChanged for anyone connected to the line edit directly.
    const QSignalBlocker blocker(m_lineEdit);
    m_lineEdit->setText(QString::fromStdString(query.text));
    if (selectAll)
        m_lineEdit->selectAll();
    else
        m_lineEdit->end(false);
}

void SearchBarQueryField::setPlaceholder(const QString& text) {
    m_lineEdit->setPlaceholderText(text);
}

void SearchBarQueryField::clear() {
    setQuery(SearchBarQuery{}, false);
}

bool SearchBarQueryField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lineEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With a selection, or the cursor further in, Backspace goes on to the line edit and
        // deletes text. Otherwise it drops the last chip, and returning true keeps the key from
        // the line edit.
        if (key->key() == Qt::Key_Backspace && !m_predicates.empty() && m_lineEdit->cursorPosition() == 0 &&
            !m_lineEdit->hasSelectedText()) {
            removeChip(int(m_predicates.size()) - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchBarQueryField::rebuildChips() {
    for (QWidget* chip : m_chips)
        delete chip;
    m_chips.clear();
    for (std::size_t i = 0; i < m_predicates.size(); ++i) {
        auto* chip = new QWidget(this);
        chip->setObjectName("searchBarChip");
        chip->setStyleSheet("#searchBarChip { border: 1px solid palette(mid); border-radius: 0px; }");
        auto* layout = new QHBoxLayout(chip);
        layout->setContentsMargins(3, 0, 0, 0);
        layout->setSpacing(1);
        auto* label = new QLabel(QString::fromStdString(m_predicates[i]->predicateText()), chip);
        // What was typed, never read as markup.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        auto* remove = new QToolButton(chip);
        remove->setText(QStringLiteral("×"));
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::NoFocus);
        // The index is searched at click time because removals shift it: once chip 0 of three is
        // gone, the chip made at index 2 stands at 1.
        connect(remove, &QToolButton::clicked, this, [this, chip] {
            const auto found = std::find(m_chips.begin(), m_chips.end(), chip);
            if (found != m_chips.end())
                removeChip(int(found - m_chips.begin()));
        });
        layout->addWidget(remove);
        // The chips take the indexes from 0 up, which pushes the line edit behind them.
        m_layout->insertWidget(int(i), chip);
        m_chips.push_back(chip);
    }
}

// The index must be valid in both lists.
void SearchBarQueryField::removeChip(int index) {
    m_predicates.erase(m_predicates.begin() + index);
    // The chip may be running its own click handler.
    m_chips[index]->hide();
    m_chips[index]->deleteLater();
    // The chip leaves the list before the signal goes out, so a listener that calls setQuery()
    // cannot make rebuildChips() delete it while its click handler is still running.
    m_chips.erase(m_chips.begin() + index);
    Q_EMIT queryEdited();
}

} // namespace tovra
