#pragma once

// The Qt table the list benchmarks measure against.

#include <QHeaderView>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <cmath>
#include <functional>
#include <optional>

namespace bench {

// One column of rows named by nameOf over a model the caller keeps, rowHeight high where given; no vertical
// header, no grid, the column stretched to the table's width.
inline QTableView* makeBaselineTable(QStandardItemModel* model, const std::function<QString(int)>& nameOf,
                                     std::optional<double> rowHeight) {
    for (int row = 0; row < model->rowCount(); ++row)
        model->setItem(row, 0, new QStandardItem(nameOf(row)));
    auto* table = new QTableView;
    table->setModel(model);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    if (rowHeight)
        table->verticalHeader()->setDefaultSectionSize(int(std::lround(*rowHeight)));
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace bench
