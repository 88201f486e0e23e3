/*
 * Checks the text form in which a table's columns are saved: a comma-separated list of an optional
 * alignment sign, a column id and an optional width. Each case is parsed into column states and
 * formatted again, so one table covers what is accepted, what is dropped and the canonical text
 * that results. Items that cannot be used disappear without failing the rest of the list.
 */
#include "Tovra/ListView/TableColumnText.h"

#include "Tovra/ListView/TableColumn.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

using Alignment = TableColumnState::Alignment;

// A plain value copy of a column state. The states are held by shared_ptr, and comparing those
// would compare addresses instead of contents.
struct Entry {
    std::string id;
    Alignment alignment;
    double width;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints mismatched entries with this operator, which it finds because it is in the
// same namespace as Entry.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << "{" << entry.id << ", " << static_cast<int>(entry.alignment) << ", " << entry.width << "}";
}

std::vector<Entry> entries(const std::vector<std::shared_ptr<TableColumnState>>& states) {
    std::vector<Entry> result;
    for (const auto& state : states)
        result.push_back({std::string(state->column()->id()), state->alignment(), state->width()});
    return result;
}

TEST(TableColumnTextTest, ParsesAndFormatsCanonically) {
    const TableColumnManager manager;
    struct Case {
        std::string text;
        std::vector<Entry> parsed;
        std::string formatted;
    };
    // ">" aligns right, "|" centers, "<" or no sign aligns left, and left is written without a
    // sign. "name" is a known column but is not accepted here. An unusable or absent width becomes
    // the column's default, 80 for size. 9223372036854775807 still fits 64 bits and is limited to
    // 1000000, while 99999999999999999999 does not fit and gives 80. Duplicates, zero and negative
    // widths are kept.
    const Case cases[] = {
        {">size:80,modified:135",
         {{"size", Alignment::right, 80}, {"modified", Alignment::left, 135}},
         ">size:80,modified:135"},
        {"", {}, ""},
        {"size", {{"size", Alignment::left, 80}}, "size:80"},
        {"<size:80", {{"size", Alignment::left, 80}}, "size:80"},
        {"|permissions:", {{"permissions", Alignment::center, 75}}, "|permissions:75"},
        {"size:80:1", {}, ""},
        {":80", {}, ""},
        {"name:200", {}, ""},
        {"Size:80", {}, ""},
        {" size:80", {}, ""},
        {">", {}, ""},
        {"size:abc", {{"size", Alignment::left, 80}}, "size:80"},
        {"size:80.5", {{"size", Alignment::left, 80}}, "size:80"},
        {"size:80px", {{"size", Alignment::left, 80}}, "size:80"},
        {"size: 80", {{"size", Alignment::left, 80}}, "size:80"},
        {"size:+100", {{"size", Alignment::left, 100}}, "size:100"},
        {"size:+-100", {{"size", Alignment::left, 80}}, "size:80"},
        {"size:-5", {{"size", Alignment::left, -5}}, "size:-5"},
        {"size:0", {{"size", Alignment::left, 0}}, "size:0"},
        {"size:99999999999999999999", {{"size", Alignment::left, 80}}, "size:80"},
        {"size:9223372036854775807", {{"size", Alignment::left, 1'000'000}}, "size:1000000"},
        {"size:-9223372036854775808", {{"size", Alignment::left, -1'000'000}}, "size:-1000000"},
        {"size:80,size:90",
         {{"size", Alignment::left, 80}, {"size", Alignment::left, 90}},
         "size:80,size:90"},
        {"extension:60,,added",
         {{"extension", Alignment::left, 60}, {"added", Alignment::left, 135}},
         "extension:60,added:135"},
        {"bogus,permissionsCompact", {{"permissionsCompact", Alignment::left, 35}}, "permissionsCompact:35"},
    };
    for (const Case& c : cases) {
        const auto states = parseTableColumns(c.text, manager);
        EXPECT_EQ(entries(states), c.parsed) << c.text;
        // Formatting starts from the parsed states, so defaults and limited widths appear in the
        // text as plain numbers.
        EXPECT_EQ(formatTableColumns(states), c.formatted) << c.text;
    }
}

TEST(TableColumnTextTest, DraggedWidthsAreSavedAsTheirIntegerPart) {
    const TableColumnManager manager;
    auto states = parseTableColumns("size,>modified", manager);
    // The indexes below need both columns, so a failed parse stops the test here.
    ASSERT_EQ(states.size(), 2u);
    states[0]->setWidth(80.7);
    // The fraction is cut off toward zero: -3.9 becomes -3, where rounding down or to the nearest
    // would give -4.
    states[1]->setWidth(-3.9);
    EXPECT_EQ(formatTableColumns(states), "size:80,>modified:-3");
}

} // namespace
} // namespace tovra
