#pragma once

#include "Tovra/ListView/MoveDirection.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPainter;

namespace tovra {

class PaneState;
struct DisplayModeEnvironment;

// How a pane's file list lays out, draws and hit-tests its rows: a table, or names in one to five columns.
// Coordinates are the list view's, y growing downwards. Indexes are display positions; -1 is "no row".
class DisplayMode {
public:
    virtual ~DisplayMode() = default;

    // The height of the whole content: the list view's intrinsic height.
    virtual double contentHeight() const = 0;
    virtual bool hasMultipleColumns() const = 0;
    // The height of one row; alternating row backgrounds are drawn only when there is one.
    virtual std::optional<double> itemHeight() const = 0;
    // Draws every row that meets rect.
    virtual void draw(QPainter& painter, const QRectF& rect) = 0;
    // The row under point, or -1.
    virtual std::int64_t indexAt(QPointF point) const = 0;
    // The rectangle of a row; index must be a row of the list (callers check).
    virtual QRectF itemRect(std::int64_t index) const = 0;
    // From an index to its neighbour in direction, -1 when there is none. The function reads the list as
    // it is when called, so it can be applied repeatedly while the list changes.
    virtual std::function<std::int64_t(std::int64_t)> indexMover(MoveDirection direction) const = 0;
};

// What a display mode reads from the list view that shows it. Each answer is the "nothing" value (false,
// zero size, -1) once the pane's view is gone.
class DisplayModeListViewDataProvider {
public:
    virtual ~DisplayModeListViewDataProvider() = default;

    virtual bool isWindowKey() const = 0;
    // The list view's width and the height of its visible part.
    virtual QSizeF viewportSize() const = 0;
    virtual bool isFocused() const = 0;
    // The row a drag hovers over, -1 for none.
    virtual std::int64_t dragDropTargetIndex() const = 0;
};

// Makes a pane's display mode; its id is what the pane saves ("table", "1column" … "5column").
class DisplayModeFactory {
public:
    virtual ~DisplayModeFactory() = default;

    virtual std::string id() const = 0;
    // A new display mode for the pane, holding provider, drawn with what the pane's environment gives.
    virtual std::unique_ptr<DisplayMode> make(PaneState& pane,
                                              std::shared_ptr<DisplayModeListViewDataProvider> provider,
                                              DisplayModeEnvironment environment) = 0;
};

} // namespace tovra
