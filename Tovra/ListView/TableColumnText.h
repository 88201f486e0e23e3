#pragma once

#include "Tovra/ListView/TableColumnState.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class TableColumnManager;

// The column text of a pane's table cells, as saved and configured: entries separated by ",", each
// [alignment] id [":" width], e.g. ">size:80,modified:135". Alignment "<" left (also without one),
// "|" centre, ">" right; the id of any column but "name"; the width a decimal integer with an optional
// sign, the column's default width when missing or not an integer. Nothing is trimmed.

// The valid entries in order, each its own state; invalid entries are dropped silently. Widths are kept
// within ±1,000,000. The columns come from the given manager.
std::vector<std::shared_ptr<TableColumnState>> parseTableColumns(std::string_view text,
                                                                 const TableColumnManager& columns);
// One entry; null when it is invalid.
std::shared_ptr<TableColumnState> parseTableColumnEntry(std::string_view entry,
                                                        const TableColumnManager& columns);

// The canonical text: "<" dropped, widths as their integer part.
std::string formatTableColumns(const std::vector<std::shared_ptr<TableColumnState>>& states);
std::string formatTableColumnEntry(const TableColumnState& state);

} // namespace tovra
