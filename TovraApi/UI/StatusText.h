#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovra {

// A text a pane's status line shows until it is removed; adding one with the id of a shown one replaces it.
class StatusText {
public:
    enum class Position { beginning = 0, middle = 1, ending = 2, exclusive = 3 };

    StatusText(std::string id, std::string text, Position position)
        : m_id(std::move(id)), m_text(std::move(text)), m_position(position) {}

    const std::string& id() const { return m_id; }
    const std::string& text() const { return m_text; }
    Position position() const { return m_position; }

    // 0 … 3.
    static std::optional<Position> positionFromRawValue(int rawValue);
    // The case name as scripts write it: "beginning", "middle", "ending", "exclusive" (exact).
    static std::optional<Position> parsePosition(std::string_view text);

private:
    std::string m_id;
    std::string m_text;
    Position m_position;
};

} // namespace tovra
