/*
 * Turns the table column text into shared column states and back. parseTableColumns cuts the text
 * at commas and hands each piece to parseTableColumnEntry, which splits off the width, takes off
 * one alignment mark and asks the manager for the column. The format functions write the same
 * syntax from the states.
 */
#include "Tovra/ListView/TableColumnText.h"

#include "Tovra/ListView/TableColumn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tovra {

namespace {

// Wider is no use on any screen, and keeps the width's integer part printable.
constexpr double maxWidth = 1'000'000;

// Empty pieces are kept and the result is never empty: "" gives one empty part, "a,,b" three. The
// parts point into text and live no longer than it does.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A whole decimal integer with an optional "+" or "-" that fits 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    // from_chars takes a "-" but no "+", so the plus is removed by hand; without the second test
    // "+-5" would then pass as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit without an error, so the end test is what rejects
    // "80px". A number beyond 64 bits comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::shared_ptr<TableColumnState> parseTableColumnEntry(std::string_view entry,
                                                        const TableColumnManager& columns) {
    const auto parts = split(entry, ':');
    if (parts.size() > 2 || parts[0].empty())
        return nullptr;
    std::string_view id = parts[0];
    auto alignment = TableColumnState::Alignment::left;
    // At most one mark is taken off: "<>size" looks up ">size". front() is valid because an empty
    // id part was turned away above.
    switch (id.front()) {
    case '<':
        id.remove_prefix(1);
        break;
    case '>':
        alignment = TableColumnState::Alignment::right;
        id.remove_prefix(1);
        break;
    case '|':
        alignment = TableColumnState::Alignment::center;
        id.remove_prefix(1);
        break;
    default:
        break;
    }
    auto column = columns.column(id);
    if (!column || column->id() == "name")
        return nullptr;
    double width = column->defaultWidth();
    // "size:" and "size:wide" keep the default width, while "size:-5" gives -5 and "size:2000000"
    // gives 1000000.
    if (parts.size() == 2)
        if (const auto parsed = parseInteger(parts[1]))
            width = std::clamp(static_cast<double>(*parsed), -maxWidth, maxWidth);
    return std::make_shared<TableColumnState>(std::move(column), alignment, width);
}

std::vector<std::shared_ptr<TableColumnState>> parseTableColumns(std::string_view text,
                                                                 const TableColumnManager& columns) {
    std::vector<std::shared_ptr<TableColumnState>> states;
    for (const std::string_view entry : split(text, ','))
        if (auto state = parseTableColumnEntry(entry, columns))
            states.push_back(std::move(state));
    return states;
}

std::string formatTableColumnEntry(const TableColumnState& state) {
    std::string text;
    if (state.alignment() == TableColumnState::Alignment::center)
        text += '|';
    else if (state.alignment() == TableColumnState::Alignment::right)
        text += '>';
    text += state.column()->id();
    text += ':';
    // A width set by dragging can be anything; what is saved stays within what parsing accepts.
    const double width = std::isfinite(state.width()) ? std::clamp(state.width(), -maxWidth, maxWidth) : 0;
    // The clamp has to come before the cast, as converting a double outside the range of int64 is
    // undefined. 80.9 is written as 80.
    text += std::to_string(static_cast<std::int64_t>(std::trunc(width)));
    return text;
}

std::string formatTableColumns(const std::vector<std::shared_ptr<TableColumnState>>& states) {
    std::string text;
    for (const auto& state : states) {
        if (!text.empty() || &state != &states.front())
            text += ',';
        text += formatTableColumnEntry(*state);
    }
    return text;
}

} // namespace tovra
