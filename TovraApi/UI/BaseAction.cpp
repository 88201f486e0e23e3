/*
 * Gives each basic list command its identifier text and display name, and finds a command from its
 * identifier. The texts sit in a table indexed by the numeric value of Case, so rows and
 * enumerators must stay in the same order, and a new case needs its row at the same position and a
 * higher count. values() turns the indices 0 to count - 1 back into cases, and fromRawValue walks
 * that list.
 */
#include "TovraApi/UI/BaseAction.h"

#include <utility>

namespace tovra {

namespace {

struct Entry {
    std::string_view identifier;
    std::string_view name;
};

// In declaration order of BaseAction::Case.
constexpr std::array<Entry, BaseAction::count> entries = {{
    {"core.move.down", "Move down"},
    {"core.select", "Invert Selection for Current Item"},
    {"core.select.move.down", "Select and Move Down"},
    {"core.move.up", "Move Up"},
    {"core.select.move.up", "Select and Move Up"},
    {"core.move.left", "Move Left"},
    {"core.select.move.left", "Select and Move Left"},
    {"core.move.right", "Move Right"},
    {"core.select.move.right", "Select and Move Right"},
    {"core.select.all.before", "Select Items Before"},
    {"core.select.all.after", "Select Items After"},
    {"core.change.current.pane", "Change current pane"},
    {"core.move.home", "Move to First Item"},
    {"core.select.move.home", "Select and Move to First Item"},
    {"core.move.end", "End"},
    {"core.select.move.end", "Select and Move to Last Item"},
    {"core.move.page.up", "Page Up"},
    {"core.select.move.page.up", "Select and Page Up"},
    {"core.move.page.down", "Page Down"},
    {"core.select.move.page.down", "Select and Page Down"},
    {"core.move.half.page.up", "Half Page Up"},
    {"core.select.move.half.page.up", "Select and Half Page Up"},
    {"core.move.half.page.down", "Half Page Down"},
    {"core.select.move.half.page.down", "Select and Half Page Down"},
}};

// BaseAction has no default constructor, so the array cannot be made first and filled in a loop;
// expanding the indices initialises each element directly. Index 3, for example, becomes
// Case::moveUp.
template <std::size_t... I>
constexpr std::array<BaseAction, sizeof...(I)> makeValues(std::index_sequence<I...>) {
    return {BaseAction(static_cast<BaseAction::Case>(I))...};
}

} // namespace

std::optional<BaseAction> BaseAction::fromRawValue(std::string_view identifier) {
    for (const BaseAction action : values()) {
        // The comparison is exact and case-sensitive: "Core.Select" finds nothing.
        if (action.rawValue() == identifier)
            return action;
    }
    return std::nullopt;
}

const std::array<BaseAction, BaseAction::count>& BaseAction::values() {
    static const std::array<BaseAction, count> all = makeValues(std::make_index_sequence<count>());
    return all;
}

std::string_view BaseAction::rawValue() const {
    return entries[static_cast<std::size_t>(m_case)].identifier;
}

std::string_view BaseAction::name() const {
    return entries[static_cast<std::size_t>(m_case)].name;
}

} // namespace tovra
