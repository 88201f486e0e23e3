#pragma once

#include "TovraApi/UI/CustomMenu.h"

#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>

class QWidgetAction;

namespace tovra {

class FilterMenuItem;

// A pop-up menu of choices that filters its items as the user types: item 0 shows the title, or the typed
// text once there is one; every later item whose title does not contain the text (in any case) is hidden,
// with separators and disabled items, and the items' shortcuts are cleared while a filter is set. A changed
// filter keeps a highlight that still shows, else highlights the first item it shows (none when it shows
// none). The filter is typed while the menu has the keys, or edited in the item's query field after a click
// into it. When shown it can highlight a chosen item ("behavior.preselectFirstMenuItem"). Main thread only.
class SmartMenu final : public QMenu, public CustomMenu {
    Q_OBJECT
public:
    // selectedIndex counts from the first real item; a negative one is 0.
    explicit SmartMenu(const QString& title = {}, int selectedIndex = 0, QWidget* parent = nullptr);

    // Every item but the filter item.
    QList<QAction*> customItems() const override;

    QString filter() const { return m_filter; }
    int selectedIndex() const { return m_selectedIndex; }
    FilterMenuItem* filterItem() const { return m_filterItem; }
    QAction* itemToPreselect() const { return m_itemToPreselect; }

    void applyFilter(const QString& filter);
    // Hides or restores the items' shortcuts after the filter changed.
    void updateKeyEquivalents();
    // Typing into the filter: answers whether the key was taken (Backspace always is, also on an empty
    // filter). Keys with Ctrl, Alt or Super, and the menu's own keys, are left to the menu; none is taken
    // while the query field has the keys.
    bool handleKeyEvent(const QKeyEvent& event);
    static bool isPassThroughKey(int key);

    // Where the preselection setting comes from; by default the configuration, when there is one.
    void setPreselectionSetting(std::function<bool()> setting) { m_preselectionSetting = std::move(setting); }
    // Chooses the item to highlight when shown (none with the setting off).
    void choosePreselection();

    // A title as a menu shows it literally ("&" is no mnemonic, a control character is its visible symbol),
    // and back.
    static QString escapedTitle(const QString& title);
    static QString plainTitle(const QAction& item);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QAction* firstShownItem() const;
    void keepFilterHighlight();
    void setQuery(const QString& query);
    void preselectItem();

    QString m_filter;
    // Where the pointer was when the filter last changed.
    QPoint m_pointerAtFilter;
    QList<QKeySequence> m_keyEquivalents;
    QList<bool> m_itemsEnabled;
    bool m_areKeyEquivalentsHidden = false;
    int m_selectedIndex;
    QAction* m_itemToPreselect = nullptr;
    FilterMenuItem* m_filterItem;
    QWidgetAction* m_filterAction;
    std::function<bool()> m_preselectionSetting;
};

} // namespace tovra
