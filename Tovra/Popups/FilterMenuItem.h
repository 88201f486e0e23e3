#pragma once

#include <QWidget>

class QLabel;

namespace tovra {

// The first item of a SmartMenu: the menu's title, or the typed filter once there is one. Shows text only;
// the menu catches the keys.
class FilterMenuItem final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 220;
    static constexpr int height = 24;

    explicit FilterMenuItem(const QString& title, QWidget* parent = nullptr);

    QString query() const;
    // Shows the query in place of the title, the title again when it is empty.
    void setQuery(const QString& query);

    QLabel* titleView() const { return m_titleView; }
    QLabel* queryView() const { return m_queryView; }

private:
    QLabel* m_titleView;
    QLabel* m_queryView;
};

} // namespace tovra
