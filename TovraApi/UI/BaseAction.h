#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// The primitive list commands every list view performs itself (cursor moves, paging, selection steps,
// switching panes), bound to keys like any other action. A value is identified by its identifier text.
class BaseAction {
public:
    enum class Case {
        moveDown,
        select,
        selectAndMoveDown,
        moveUp,
        selectAndMoveUp,
        moveLeft,
        selectAndMoveLeft,
        moveRight,
        selectAndMoveRight,
        selectAllBefore,
        selectAllAfter,
        changeCurrentPane,
        home,
        selectAndHome,
        end,
        selectAndEnd,
        pageUp,
        selectAndPageUp,
        pageDown,
        selectAndPageDown,
        halfPageUp,
        selectAndHalfPageUp,
        halfPageDown,
        selectAndHalfPageDown,
    };
    static constexpr std::size_t count = 24;

    constexpr BaseAction(Case value) : m_case(value) {}

    // The case with exactly this identifier.
    static std::optional<BaseAction> fromRawValue(std::string_view identifier);
    // All cases in declaration order, the order in which a list view tries them.
    static const std::array<BaseAction, count>& values();

    Case value() const { return m_case; }
    // The identifier ("core.move.down").
    std::string_view rawValue() const;
    std::string_view name() const;
    // Only "core.select" is shown in the actions panel.
    bool displayInActionsPanel() const { return m_case == Case::select; }

    bool operator==(const BaseAction&) const = default;

private:
    Case m_case;
};

} // namespace tovra

template <> struct std::hash<tovra::BaseAction> {
    std::size_t operator()(const tovra::BaseAction& action) const noexcept {
        return std::hash<std::string_view>{}(action.rawValue());
    }
};
