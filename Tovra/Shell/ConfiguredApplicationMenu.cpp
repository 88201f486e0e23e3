/*
 * Turns a configuration value into menu entries, and those entries into Qt actions. Parsing
 * records only titles and identifiers; an identifier is looked up in the action repository each
 * time a menu is built. A group builds its submenu by asking its children for their items, handing
 * down the same context and configure callback with the new menu as parent.
 */
#include "Tovra/Shell/ConfiguredApplicationMenu.h"

#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/Hotkey.h"
#include "TovraApi/UI/MenuAdditions.h"

#include <QAction>
#include <QMenu>

namespace tovra {

QAction* GroupMenuItem::menuItem(const ActionContext& context, const std::function<void(QAction&)>& configure,
                                 QObject* parent) const {
    // The menu bar or the enclosing menu owns it.
    // Titles from the configuration and plug-ins: "&" is a character, not a mnemonic.
    auto* menu =
        new QMenu(SmartMenu::escapedTitle(QString::fromStdString(m_name)), qobject_cast<QWidget*>(parent));
    // A null child and a child that gives no item are both skipped, so an unknown identifier
    // leaves no gap. If nothing is left, the result is still a menu, just an empty one.
    for (const auto& child : m_children)
        if (QAction* item = child ? child->menuItem(context, configure, menu) : nullptr)
            menu->addAction(item);
    return menu->menuAction();
}

bool ActionMenuItem::mayShowHotkey(const Hotkey& hotkey) {
    // These literals must stay parseable, as the result is dereferenced unchecked.
    for (const char* reserved : {"ctrl+c", "ctrl+v", "ctrl+a"})
        if (hotkey == *Hotkey::parse(reserved))
            return false;
    return true;
}

QAction* ActionMenuItem::menuItem(const ActionContext& context,
                                  const std::function<void(QAction&)>& configure, QObject* parent) const {
    // Decided before the repository is asked, so a separator needs none; it gets no tag and no
    // configure call.
    if (m_id == "separator") {
        auto* separator = new QAction(parent);
        separator->setSeparator(true);
        return separator;
    }
    const auto repository = m_repository ? m_repository() : nullptr;
    const auto action = repository ? repository->action(m_id) : nullptr;
    if (!action)
        return nullptr;
    auto* item = new QAction(parent);
    action->setup(*item, context);
    // Set after setup(), so this title replaces any text setup() gave the item. Qt menus show what
    // follows the tab in the shortcut column.
    QString title = SmartMenu::escapedTitle(QString::fromStdString(action->menuName()));
    if (const auto hotkey = repository->getHotkey(*action); hotkey && mayShowHotkey(*hotkey))
        title += '\t' + QString::fromStdString(hotkey->description());
    item->setText(title);
    // shared_from_this() needs this entry to be held by a shared_ptr, as parseApplicationMenu
    // makes it.
    MenuActionMenuItem::set(*item, {shared_from_this(), action});
    MenuAdditions::setTag(*item, tag);
    if (configure)
        configure(*item);
    return item;
}

std::optional<std::vector<std::shared_ptr<const ApplicationMenuItem>>>
parseApplicationMenu(const nodra::ValuePtr& value, const ActionRepositorySource& repository) {
    const auto object = value ? value->asObject() : nullptr;
    if (!object)
        return std::nullopt;
    std::vector<std::shared_ptr<const ApplicationMenuItem>> groups;
    // {"File": ["a", 5, "separator"], "x": 1} gives one group, "File", with two children: 5 is not
    // a string and 1 is not an array.
    for (const auto [key, member] : *object) {
        const auto array = member ? member->asArray() : nullptr;
        if (!array)
            continue;
        std::vector<std::shared_ptr<const ApplicationMenuItem>> children;
        for (const auto& element : *array)
            if (auto id = element ? element->asString() : std::nullopt)
                children.push_back(std::make_shared<ActionMenuItem>(std::move(*id), repository));
        groups.push_back(std::make_shared<GroupMenuItem>(key, std::move(children)));
    }
    return groups;
}

std::vector<std::shared_ptr<const ApplicationMenuItem>> ConfiguredApplicationMenuItems::items() const {
    return parseApplicationMenu(m_read ? m_read() : nullptr, m_repository)
        .value_or(std::vector<std::shared_ptr<const ApplicationMenuItem>>());
}

} // namespace tovra
