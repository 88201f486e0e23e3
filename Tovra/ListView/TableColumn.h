#pragma once

#include "TovraApi/Plugins/Service.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

class FileComparator;
class ListModelItem;
class Metrics;

// One kind of cell of the file table: its id (in column texts, saved panes and as its order's id), its
// header title, the order a click on its header applies, and the text of a row's cell. Stateless.
class TableColumn {
public:
    virtual ~TableColumn() = default;

    virtual std::string_view id() const = 0;
    virtual std::string_view title() const = 0;
    // Null for columns that cannot order the list; otherwise a comparator whose id is the column's.
    virtual std::shared_ptr<const FileComparator> comparator() const = 0;
    // In device-independent pixels, for a column text that names no width.
    virtual int defaultWidth() const = 0;
    // The row's cell; empty leaves the cell blank. Sizes and dates through metrics.
    virtual std::string cellText(const ListModelItem& item, const Metrics& metrics) const = 0;
};

// Every table column, found by id. Registered once with the global context and found by its type.
class TableColumnManager final : public Service {
public:
    void reloadConfiguration() override {}

    // name, size, extension, added, created, modified, permissions, permissionsCompact: always this order.
    const std::vector<std::shared_ptr<const TableColumn>>& columns() const;
    // The column whose id is exactly id.
    std::shared_ptr<const TableColumn> column(std::string_view id) const;
    // The order a configured or saved ordering column stands for: its column's comparator, the name order
    // for an id that names no column (the default "fileName") or a column that cannot order.
    std::shared_ptr<const FileComparator> ordering(std::string_view id) const;
};

} // namespace tovra
