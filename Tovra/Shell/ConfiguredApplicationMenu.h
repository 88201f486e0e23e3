#pragma once

#include "Nodra/Nodra.h"
#include "Tovra/Shell/ApplicationMenuItems.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

class ActionRepository;
class Hotkey;

using ActionRepositorySource = std::function<std::shared_ptr<ActionRepository>()>;

// A configured top-level menu: its title and its entries.
class GroupMenuItem final : public ApplicationMenuItem {
public:
    GroupMenuItem(std::string name, std::vector<std::shared_ptr<const ApplicationMenuItem>> children)
        : m_name(std::move(name)), m_children(std::move(children)) {}

    QAction* menuItem(const ActionContext& context, const std::function<void(QAction&)>& configure,
                      QObject* parent) const override;

    const std::string& name() const { return m_name; }
    const std::vector<std::shared_ptr<const ApplicationMenuItem>>& children() const { return m_children; }

private:
    std::string m_name;
    std::vector<std::shared_ptr<const ApplicationMenuItem>> m_children;
};

// A configured action by identifier (deprecated ones too), or "separator". An unknown identifier gives no
// item. The action's hotkey is shown beside the title (the window's hotkeys run it), except Ctrl+C, Ctrl+V
// and Ctrl+A, which belong to text fields.
class ActionMenuItem final : public ApplicationMenuItem, public std::enable_shared_from_this<ActionMenuItem> {
public:
    static constexpr std::int64_t tag = 1000;

    ActionMenuItem(std::string id, ActionRepositorySource repository)
        : m_id(std::move(id)), m_repository(std::move(repository)) {}

    QAction* menuItem(const ActionContext& context, const std::function<void(QAction&)>& configure,
                      QObject* parent) const override;

    const std::string& id() const { return m_id; }
    static bool mayShowHotkey(const Hotkey& hotkey);

private:
    std::string m_id;
    ActionRepositorySource m_repository;
};

// "setup.menu": one group per pair whose value is an array, holding its string elements in order. None for
// a value that is not an object.
std::optional<std::vector<std::shared_ptr<const ApplicationMenuItem>>>
parseApplicationMenu(const nodra::ValuePtr& value, const ActionRepositorySource& repository);

// The configured entries, read from the configuration at every call.
class ConfiguredApplicationMenuItems final : public ApplicationMenuItems {
public:
    ConfiguredApplicationMenuItems(std::function<nodra::ValuePtr()> read, ActionRepositorySource repository)
        : m_read(std::move(read)), m_repository(std::move(repository)) {}
    std::vector<std::shared_ptr<const ApplicationMenuItem>> items() const override;

private:
    std::function<nodra::ValuePtr()> m_read;
    ActionRepositorySource m_repository;
};

} // namespace tovra
