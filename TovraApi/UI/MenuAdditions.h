#pragma once

#include <QIcon>
#include <QMenu>
#include <functional>
#include <string>

namespace tovra::MenuAdditions {

// Appends an item that runs action when chosen; a null icon shows none.
QAction* addItem(QMenu& menu, const std::string& title, const QIcon& icon, std::function<void()> action);
// Appends an item whose submenu is submenu (the menu does not take it over).
QAction* addSubmenu(QMenu& menu, const std::string& title, QMenu* submenu);
// Marks an item with a number for findItem.
void setTag(QAction& item, std::int64_t tag);
// The first item with the tag, depth first: an item is tested before its submenu is searched; null if none.
QAction* findItem(const QMenu& menu, std::int64_t tag);
// Gives the first twelve plain entries (no separator, no shortcut yet) the keys 1 … 9, 0, -, =. The
// entries are customItems() when the menu is a CustomMenu, else all its items.
void addKeyEquivalents(QMenu& menu);
// Appends a separator unless the menu is empty or already ends with one.
void addSeparatorIfNeeded(QMenu& menu);

} // namespace tovra::MenuAdditions
