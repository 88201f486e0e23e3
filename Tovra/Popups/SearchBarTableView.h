#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

// What a SearchBarTableView shows: row count and heights, and the row widgets, made and filled on demand.
class SearchBarTableSource {
public:
    virtual ~SearchBarTableSource() = default;
    virtual int numberOfRows() const = 0;
    virtual double heightOfRow(int row) const = 0;
    virtual std::string viewIdentifierOfRow(int row) const = 0;
    virtual std::unique_ptr<QWidget> makeViewForRow(int row) = 0;
    virtual void configureView(QWidget& view, int row) = 0;
};

// The search bar's result list: only the rows in sight have widgets, taken from a pool per view
// identifier and filled again for each row they show. Paints the selected row as a rounded rectangle.
class SearchBarTableView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit SearchBarTableView(SearchBarTableSource& source, QWidget* parent = nullptr);

    // Asks the row count and heights again.
    void reloadData();
    // Fills the widgets in sight again; heights stay. Only rows whose widgets ask for it are repainted.
    void reloadVisibleRows();
    int numberOfRows() const { return int(m_rowTops.size()) - 1; }
    // In content coordinates (0 at the first row's top).
    QRectF rectOfRow(int row) const;
    double contentHeight() const { return m_rowTops.back(); }
    int selectedRow() const { return m_selectedRow; }
    // Selects the row alone and scrolls by the least amount that shows all of it; nothing for a row outside.
    void selectRowAndScrollToVisible(int row);
    // Selects no row.
    void clearSelection();
    void setSelectionColor(QColor color);
    // Dashed lines under the rows in that colour; an invalid colour draws none.
    void setRowSeparatorColor(QColor color);
    // Every row widget ever made, for checks that rows are reused.
    int rowViewsMade() const { return m_rowViewsMade; }

Q_SIGNALS:
    void selectionChanged(int row);
    void rowDoubleClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int rowAt(double y) const;
    void layoutRows(bool refill);
    void updateScrollRange();

    SearchBarTableSource& m_source;
    std::vector<double> m_rowTops{0.0};
    int m_selectedRow = -1;
    QColor m_selectionColor;
    QColor m_rowSeparatorColor;
    // The widgets in sight by row, and the spare ones by view identifier.
    std::map<int, std::pair<std::string, QWidget*>> m_shown;
    std::map<std::string, std::vector<QWidget*>> m_spare;
    int m_rowViewsMade = 0;
};

} // namespace tovra
