#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tovra {

// The first item of a SmartMenu: the menu's title, or the typed filter once there is one. Keys typed while
// the menu has the focus reach the filter through the menu; a click into the query field puts the caret
// there, where the text is edited as in any field (each edit is reported at once), until Tab hands the keys
// back to the menu. Return, Escape, Up and Down act on the menu from the field too.
class FilterMenuItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 220;
    static constexpr int height = 24;

    explicit FilterMenuItem(const QString& title, QWidget* parent = nullptr);

    QString query() const;
    // Shows the query in place of the title, the title again when it is empty. Reports no edit.
    void setQuery(const QString& query);
    // Whether the field has the keys: typed text then goes to it, not through the menu.
    bool isEditingQuery() const;

    QLabel* titleView() const { return m_titleView; }
    QLineEdit* queryView() const { return m_queryView; }

Q_SIGNALS:
    // The user changed the query in the field.
    void queryEdited(const QString& query);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateQueryVisibility();
    void handKeysToMenu();

    QLabel* m_titleView;
    QLineEdit* m_queryView;
};

} // namespace tovra
