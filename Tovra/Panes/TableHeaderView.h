#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/UI/ChromeStyle.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"
#include "TovraApi/FileModel/ListOrdering.h"

#include <QFont>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class Configuration;
class TableColumn;
class TableColumnState;

// The header's owner: lends it the column states (shared with the table display mode) and hears about
// width changes and clicks on cells.
class TableHeaderViewDelegate {
public:
    virtual ~TableHeaderViewDelegate() = default;
    // Null while there is nothing to show (the pane has no pane state).
    virtual std::vector<std::shared_ptr<TableColumnState>>* columns() = 0;
    virtual void columnWidthChanged() = 0;
    virtual void columnClicked(const std::shared_ptr<const TableColumn>& column) = 0;
};

// The ordering a click on column gives: the same column flips the direction, another starts ascending;
// folders on top stays as it is. None for a column that cannot order.
std::optional<ListOrdering> orderingAfterClick(const ListOrdering& current, const TableColumn& column);

// The header above a table: a name cell at the left, the pane's columns packed against the right edge, a
// sort arrow in the ordering column's cell. A click on a cell orders by that column; dragging a column's
// left edge (within 4 px) resizes it. Without a delegate (or its columns) it draws nothing and ignores
// presses.
class TableHeaderView : public QWidget, public ConfigurationListener {
public:
    static constexpr double resizeMargin = 4;
    static constexpr double textPadding = 4;
    static constexpr double sortArrowSize = 6;
    static constexpr double minimumColumnWidth = 15;

    struct Style {
        QFont font;
        FontMetricsValue metrics;
    };

    explicit TableHeaderView(std::shared_ptr<Configuration> configuration, QWidget* parent = nullptr);
    ~TableHeaderView() override;

    // Held weakly: the delegate owns the header's pane.
    void setDelegate(std::weak_ptr<TableHeaderViewDelegate> delegate);
    const std::optional<ListOrdering>& ordering() const { return m_ordering; }
    void setOrdering(std::optional<ListOrdering> ordering);
    void setStyleOverride(std::optional<Style> style);
    const Style& style() const;

    // trunc(lineHeight) + 6; 0 while hidden.
    int preferredHeight() const;

    // The column of the cell at the point; none within 4 px of an edge, outside the height or without a pane.
    std::shared_ptr<const TableColumn> columnAt(const QPointF& point) const;
    // The column whose left edge lies within 4 px of x.
    std::shared_ptr<TableColumnState> edgeAt(double x) const;
    // Where the sort arrow is drawn: a 6-px box 14 px left of the ordering column's right edge.
    std::optional<QRectF> sortArrowBox() const;

    void mouseDown(const QPointF& point);
    void mouseDragged(const QPointF& point);
    void mouseUp(const QPointF& point);
    void mouseMoved(const QPointF& point);

    const std::shared_ptr<const TableColumn>& highlightedColumn() const { return m_highlightedColumn; }

    void reloadConfiguration() override;
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The fixed height from the fonts, once fonts may be used.
    void fitHeight();
    std::vector<std::shared_ptr<TableColumnState>>* columns() const;
    static void drawSortArrow(QPainter& painter, bool ascending, const QColor& color, const QPointF& corner);

    std::shared_ptr<Configuration> m_configuration;
    ChromeStyle<Style> m_style;
    std::weak_ptr<TableHeaderViewDelegate> m_delegate;
    std::optional<ListOrdering> m_ordering;
    std::shared_ptr<TableColumnState> m_movedColumn;
    double m_startMaxAllowedColumnWidth = 0;
    double m_startWidth = 0;
    double m_startX = 0;
    std::shared_ptr<const TableColumn> m_highlightedColumn;
    InputEventAdapter m_input;
};

} // namespace tovra
