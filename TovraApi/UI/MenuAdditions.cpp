/*
 * Fills Qt menus and works on their finished contents. A tag lives as a dynamic property on the
 * QAction itself, so a later search through nested submenus needs no separate table. Shortcuts go
 * to the entries present at the time of the call, so that step belongs after the items have been
 * added.
 */
#include "TovraApi/UI/MenuAdditions.h"

#include "TovraApi/UI/CustomMenu.h"

#include <QVariant>
#include <array>

namespace tovra::MenuAdditions {

namespace {

constexpr const char* tagProperty = "tovraTag";

} // namespace

QAction* addItem(QMenu& menu, const std::string& title, const QIcon& icon, std::function<void()> action) {
    QAction* item = menu.addAction(icon, QString::fromStdString(title));
    // The item is also the connection's context object, so the connection and the stored callback
    // go away with it. The check inside matters because calling an empty std::function throws.
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

QAction* addSubmenu(QMenu& menu, const std::string& title, QMenu* submenu) {
    QAction* item = menu.addAction(QString::fromStdString(title));
    item->setMenu(submenu);
    return item;
}

void setTag(QAction& item, std::int64_t tag) {
    item.setProperty(tagProperty, QVariant::fromValue<qlonglong>(tag));
}

QAction* findItem(const QMenu& menu, std::int64_t tag) {
    for (QAction* item : menu.actions()) {
        const QVariant value = item->property(tagProperty);
        // An untagged item yields an invalid QVariant, which converts to 0; without isValid() a
        // search for tag 0 would match it.
        if (value.isValid() && value.toLongLong() == tag)
            return item;
        if (const QMenu* submenu = item->menu()) {
            if (QAction* found = findItem(*submenu, tag))
                return found;
        }
    }
    return nullptr;
}

void addKeyEquivalents(QMenu& menu) {
    static constexpr std::array<const char*, 12> keys = {"1", "2", "3", "4", "5", "6",
                                                         "7", "8", "9", "0", "-", "="};
    const auto* custom = dynamic_cast<const CustomMenu*>(&menu);
    const QList<QAction*> entries = custom ? custom->customItems() : menu.actions();
    std::size_t counter = 0;
    for (QAction* item : entries) {
        if (counter == keys.size())
            break;
        // Skipped entries use up no key: for A, separator, B the keys are 1 and 2.
        if (item->isSeparator() || !item->shortcut().isEmpty())
            continue;
        item->setShortcut(QKeySequence(QString::fromLatin1(keys[counter])));
        ++counter;
    }
}

void addSeparatorIfNeeded(QMenu& menu) {
    const QList<QAction*> items = menu.actions();
    if (!items.isEmpty() && !items.last()->isSeparator())
        menu.addSeparator();
}

} // namespace tovra::MenuAdditions
