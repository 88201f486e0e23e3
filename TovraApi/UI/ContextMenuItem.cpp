/*
 * Builds a menu item around an existing action and turns a category's text into its enum value.
 */
#include "TovraApi/UI/ContextMenuItem.h"

#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/PreparedAction.h"

namespace tovra {

// The action must not be null, as its name is read here. The handler holds its own shared pointer,
// so the item keeps the action alive.
ContextMenuItem::ContextMenuItem(const std::shared_ptr<Action>& action, Category category)
    : title(action->name()), category(category), action([action](const ActionContext& context) {
          PreparedAction{action, context}.run();
      }) {}

std::optional<ContextMenuItem::Category> ContextMenuItem::parseCategory(std::string_view raw) {
    if (raw == "open")
        return Category::open;
    if (raw == "new")
        return Category::new_;
    if (raw == "info")
        return Category::info;
    if (raw == "util")
        return Category::util;
    if (raw == "mutators")
        return Category::mutators;
    if (raw == "misc")
        return Category::misc;
    return std::nullopt;
}

} // namespace tovra
