#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

class Action;
class ActionContext;

// An item that a plug-in adds to the context menu of the current folder or of the selected files.
struct ContextMenuItem {
    // The sections of the context menu, in declaration order. `new_` is "new".
    enum class Category { open, new_, processors, info, util, mutators, misc };

    using Handler = std::function<void(const ActionContext& context)>;

    ContextMenuItem(std::string title, Handler action, Category category)
        : title(std::move(title)), category(category), action(std::move(action)) {}
    // An item for an existing action, titled with its name. Choosing it runs the action through the
    // context's window, which applies it only when it is applicable there and lets the action handlers
    // veto it, as every other way of running an action does.
    ContextMenuItem(const std::shared_ptr<Action>& action, Category category);

    std::string title;
    Category category;
    Handler action;

    // "open", "new", "info", "util", "mutators", "misc" (exact); never `processors`.
    static std::optional<Category> parseCategory(std::string_view raw);
};

} // namespace tovra
