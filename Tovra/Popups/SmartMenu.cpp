#include "Tovra/Popups/SmartMenu.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Popups/FilterMenuItem.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidgetAction>
#include <algorithm>

namespace tovra {

namespace {

bool configuredPreselection() {
    if (!Internal::isGlobalContextSet())
        return false;
    const auto configuration = config();
    return configuration && configuration->get(BehaviorConfiguration::preselectFirstMenuItem());
}

} // namespace

SmartMenu::SmartMenu(const QString& title, int selectedIndex, QWidget* parent)
    : QMenu(title, parent), m_selectedIndex(std::max(selectedIndex, 0)),
      m_filterItem(new FilterMenuItem(title)), m_filterAction(new QWidgetAction(this)),
      m_preselectionSetting(configuredPreselection) {
    m_filterAction->setText(escapedTitle(title));
    m_filterAction->setDefaultWidget(m_filterItem);
    // Never highlighted by the arrow keys: they start at the first real item.
    m_filterAction->setEnabled(false);
    addAction(m_filterAction);
    connect(m_filterItem, &FilterMenuItem::queryEdited, this, &SmartMenu::applyFilter);
}

QList<QAction*> SmartMenu::customItems() const {
    QList<QAction*> items = actions();
    if (!items.isEmpty())
        items.removeFirst();
    return items;
}

QString SmartMenu::escapedTitle(const QString& title) {
    // Names reach menus: a line break or a tab in one would read as another name (a tab even splits off a
    // shortcut text).
    QString escaped = QString::fromStdString(platform::text::visibleName(title.toStdString()));
    escaped.replace('&', QStringLiteral("&&"));
    return escaped;
}

QString SmartMenu::plainTitle(const QAction& item) {
    const QString text = item.text();
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

void SmartMenu::applyFilter(const QString& filter) {
    m_filter = filter;
    const QList<QAction*> items = customItems();
    // A hidden action reads as disabled: which items were enabled is taken before the first filter hides any.
    if (m_itemsEnabled.isEmpty())
        for (const QAction* item : items)
            m_itemsEnabled.append(item->isEnabled());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        const bool enabled = i < m_itemsEnabled.size() ? m_itemsEnabled[i] : item->isEnabled();
        const bool visible = filter.isEmpty() || (!item->isSeparator() && enabled &&
                                                  plainTitle(*item).contains(filter, Qt::CaseInsensitive));
        item->setVisible(visible);
    }
    updateKeyEquivalents();
    // A highlighted item that still shows keeps its highlight. Else the first item that matches takes it,
    // so that Return chooses it; a hidden item never keeps it, so that Return cannot choose what is not
    // shown.
    m_pointerAtFilter = QCursor::pos();
    QAction* highlighted = activeAction();
    if (highlighted && highlighted != m_filterAction && highlighted->isVisible())
        return;
    QAction* first = firstShownItem();
    if (first || highlighted)
        setActiveAction(first);
}

QAction* SmartMenu::firstShownItem() const {
    for (QAction* item : customItems())
        if (item->isVisible() && item->isEnabled() && !item->isSeparator())
            return item;
    return nullptr;
}

void SmartMenu::keepFilterHighlight() {
    // Rows the filter hid shrink the menu under a pointer that rests on it, which reaches the menu as the
    // pointer leaving or moving off every row. A pointer that has not moved since keeps the filter's
    // highlight, so that Return chooses it.
    if (m_filter.isEmpty() || QCursor::pos() != m_pointerAtFilter)
        return;
    QAction* highlighted = activeAction();
    if (highlighted && highlighted != m_filterAction && highlighted->isVisible())
        return;
    if (QAction* first = firstShownItem())
        setActiveAction(first);
}

void SmartMenu::mouseMoveEvent(QMouseEvent* event) {
    QMenu::mouseMoveEvent(event);
    keepFilterHighlight();
}

void SmartMenu::leaveEvent(QEvent* event) {
    QMenu::leaveEvent(event);
    keepFilterHighlight();
}

void SmartMenu::updateKeyEquivalents() {
    const QList<QAction*> items = actions();
    if (m_keyEquivalents.isEmpty())
        for (const QAction* item : items)
            m_keyEquivalents.append(item->shortcut());
    if (m_filter.isEmpty()) {
        if (!m_areKeyEquivalentsHidden)
            return;
        const qsizetype count = std::min(items.size(), m_keyEquivalents.size());
        for (qsizetype i = 0; i < count; ++i)
            items[i]->setShortcut(m_keyEquivalents[i]);
        m_areKeyEquivalentsHidden = false;
    } else if (!m_areKeyEquivalentsHidden) {
        for (QAction* item : items)
            item->setShortcut(QKeySequence());
        m_areKeyEquivalentsHidden = true;
    }
}

bool SmartMenu::isPassThroughKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Clear:
    case Qt::Key_Help:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return key >= Qt::Key_F1 && key <= Qt::Key_F19;
    }
}

bool SmartMenu::handleKeyEvent(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    // The field edits its text itself and reports each edit.
    if (m_filterItem->isEditingQuery())
        return false;
    if (isPassThroughKey(event.key()))
        return false;
    // AltGr types characters; elsewhere Ctrl, Alt and Super belong to the menu.
    if (!event.modifiers().testFlag(Qt::GroupSwitchModifier) &&
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool apply = event.type() == QEvent::KeyPress;
    if (event.key() == Qt::Key_Backspace) {
        if (apply && !m_filter.isEmpty()) {
            const std::string text = m_filterItem->query().toStdString();
            const auto characters = platform::text::characters(text);
            const auto kept = static_cast<std::size_t>(characters.back().data() - text.data());
            setQuery(QString::fromStdString(text.substr(0, kept)));
        }
        return true;
    }
    const QString typed = event.text();
    const std::string bytes = typed.toStdString();
    if (typed.isEmpty() || platform::text::characterCount(bytes) != 1 ||
        typed[0].category() == QChar::Other_Control)
        return false;
    if (apply)
        setQuery(m_filterItem->query() + typed);
    return true;
}

void SmartMenu::setQuery(const QString& query) {
    if (m_filterItem->query() == query)
        return;
    m_filterItem->setQuery(query);
    applyFilter(query);
}

bool SmartMenu::event(QEvent* event) {
    // A typed character is filter text even where an item has it as its shortcut.
    if (event->type() == QEvent::ShortcutOverride && handleKeyEvent(static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    return QMenu::event(event);
}

void SmartMenu::keyPressEvent(QKeyEvent* event) {
    if (handleKeyEvent(*event)) {
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

void SmartMenu::choosePreselection() {
    m_itemToPreselect = nullptr;
    if (!m_preselectionSetting || !m_preselectionSetting())
        return;
    const QList<QAction*> items = actions();
    qsizetype first = 0;
    while (first < items.size() && (items[first]->isSeparator() || items[first] == m_filterAction))
        ++first;
    const qsizetype count = items.size() - first;
    if (count <= 0)
        return;
    m_itemToPreselect = items[first + std::min<qsizetype>(m_selectedIndex, count - 1)];
}

void SmartMenu::preselectItem() {
    if (QAction* item = m_itemToPreselect) {
        m_itemToPreselect = nullptr;
        setActiveAction(item);
    }
}

void SmartMenu::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    choosePreselection();
    preselectItem();
}

} // namespace tovra
