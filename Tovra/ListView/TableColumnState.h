#pragma once

#include <memory>

namespace tovra {

class TableColumn;

// One cell column of a pane's table: which column, how its text is aligned, how wide it is. Shared by the
// pane state, the table display mode and the table header, which changes the width while a column edge is
// dragged.
class TableColumnState {
public:
    enum class Alignment { left, center, right };

    TableColumnState(std::shared_ptr<const TableColumn> column, Alignment alignment, double width)
        : m_column(std::move(column)), m_alignment(alignment), m_width(width) {}

    const std::shared_ptr<const TableColumn>& column() const { return m_column; }
    Alignment alignment() const { return m_alignment; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

private:
    std::shared_ptr<const TableColumn> m_column;
    Alignment m_alignment;
    double m_width;
};

} // namespace tovra
