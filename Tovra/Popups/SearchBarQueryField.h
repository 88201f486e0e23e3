#pragma once

#include "TovraApi/UI/SearchBarQuery.h"

#include <QWidget>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLineEdit;

namespace tovra {

// The search bar's query: square chips for the predicates, then the typed text. Typing never makes a
// chip; chips come only from setQuery(). Backspace at the start of the text, or a chip's ×, drops a chip.
class SearchBarQueryField final : public QWidget {
    Q_OBJECT
public:
    explicit SearchBarQueryField(QWidget* parent = nullptr);

    // The chips, then the text trimmed of spaces and tabs.
    SearchBarQuery query() const;
    // Replaces chips and text; not a text change. Selects the text, or puts the cursor at its end.
    void setQuery(const SearchBarQuery& query, bool selectAll);
    void setPlaceholder(const QString& text);
    // Empties the field quietly.
    void clear();
    QLineEdit* lineEdit() const { return m_lineEdit; }
    int chipCount() const { return int(m_predicates.size()); }

Q_SIGNALS:
    // The user changed the text or dropped a chip.
    void queryEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildChips();
    void removeChip(int index);

    QHBoxLayout* m_layout;
    QLineEdit* m_lineEdit;
    std::vector<std::shared_ptr<SearchBarPredicate>> m_predicates;
    std::vector<QWidget*> m_chips;
};

} // namespace tovra
