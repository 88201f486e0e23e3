#pragma once

#include "Tovra/ListView/DisplayFont.h"
#include "Tovra/ListView/DisplayMode.h"
#include "TovraApi/UI/ListModelItem.h"
#include "TovraApi/UI/QuickSelectState.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class Configuration;
class IconCache;
class IconPixmapCache;
class LazyItemState;
class Metrics;
class Theme;
struct Icon;

// What a display mode reads from the configuration when it is made; a mode never reads it again.
struct DisplayModeSettings {
    bool circularScroll = false;
    bool hideExtensions = false;
    std::string folderPrefix;
    std::string folderSuffix;
    // As configured; drawn through displayFont().
    QFont font;
    bool showIcons = true;
    std::int64_t iconSize = 16;
    bool colorHighlighting = false;
    float verticalPadding = 0.5f;

    static DisplayModeSettings fromConfiguration(const Configuration& configuration);
};

// Everything a display mode uses beside its pane and list view.
struct DisplayModeEnvironment {
    DisplayModeSettings settings;
    // The font's line and cap height; measured from the font when absent.
    std::optional<FontMetricsValue> fontMetrics;
    // The current theme, read at each drawing pass.
    std::function<const Theme&()> theme;
    // Icons of rows whose own icon is not loaded; may be null (rows then show their own icons only).
    std::shared_ptr<IconCache> icons;
    IconPixmapCache* pixmaps = nullptr;
    // Formats the sizes and dates of table cells.
    std::shared_ptr<const Metrics> metrics;

    // The configuration's settings and its theme at each pass, the given metrics and icons, and the shared
    // pixmap cache.
    static DisplayModeEnvironment from(std::shared_ptr<const Configuration> configuration,
                                       std::shared_ptr<const Metrics> metrics,
                                       std::shared_ptr<IconCache> icons);
};

// The base of both display modes: the list as columnCount equal columns of rows, filled top to bottom, then
// left to right. It lays rows out, hit-tests them, draws them (background, drop frame, icon, link badge and
// name) and asks for the lazily loaded data of the rows it draws. Subclasses give the cursor movers and may
// draw a row's text part their own way. Drawing reads everything afresh on each pass; nothing is kept
// between passes.
class AbstractMultiColumnDisplayMode : public DisplayMode {
public:
    // One row while it is drawn.
    struct ItemInfo {
        std::int64_t index;
        ListModelItem item;
        const LazyItemState& lazyState;
        bool isAlternate;
        bool isCurrent;
        bool isSelected;
        bool isDragDropSelection;
    };
    struct ItemColors {
        std::optional<QColor> background;
        QColor text;
        QColor secondary;
        // The symbols that stand for control characters in the name: the text dimmed, no further than
        // 3:1 against the row's ground (either ground of the list's bands, under the row's background).
        QColor symbol;
    };
    // A row's shown name and the quick-select match within it, in UTF-16 units of the text; symbols are the
    // places of the symbols that stand for control characters (platform::text::visibleName), drawn dimmed so
    // that a name that holds such a symbol itself looks different.
    struct Title {
        QString text;
        std::optional<QuickSelectState::MatchRange> match;
        std::vector<qsizetype> symbols = {};
    };

    // Gap left of the icon, right of the text and inside both sides of a table cell.
    static constexpr double horizontalInset = 4;

    AbstractMultiColumnDisplayMode(PaneState& state,
                                   std::shared_ptr<DisplayModeListViewDataProvider> listView, int columnCount,
                                   DisplayModeEnvironment environment);
    ~AbstractMultiColumnDisplayMode() override;

    double contentHeight() const override {
        return rowMetrics().itemHeight * static_cast<double>(rowsPerColumn());
    }
    bool hasMultipleColumns() const override { return m_columnCount > 1; }
    std::optional<double> itemHeight() const override { return rowMetrics().itemHeight; }
    void draw(QPainter& painter, const QRectF& rect) override;
    std::int64_t indexAt(QPointF point) const override;
    QRectF itemRect(std::int64_t index) const override;

    std::int64_t rowsPerColumn() const;
    int columnCount() const { return m_columnCount; }
    bool circularScroll() const { return m_settings.circularScroll; }
    double textDrawPosition() const { return rowMetrics().textDrawPosition; }
    const QFont& font() const { return m_font; }
    const DisplayModeEnvironment& environment() const { return m_environment; }
    PaneState& state() const { return m_state; }
    DisplayModeListViewDataProvider& listView() const { return *m_listView; }

    ItemColors itemColors(const ItemInfo& info) const;
    Title titleString(const ListModelItem& item) const;
    Title titleString(const ListModelItem& item, const QuickSelectState::Matcher& matcher) const;

protected:
    // Per drawing pass: what every row of the pass reads.
    struct Pass {
        QPainter& painter;
        const Theme& theme;
        QuickSelectState::Matcher matcher;
        QSizeF viewport;
        bool isFocused;
        bool isWindowKey;
        double devicePixelRatio;
    };

    // Draws the text part of a row: here the name.
    virtual void drawContent(const Pass& pass, const QRectF& rect, const ItemInfo& info, const QColor& text,
                             const QColor& secondary);
    // Draws the row's title on the baseline at rect's top + textDrawPosition, cut at the tail to rect's
    // width.
    void drawTitle(const Pass& pass, const QRectF& rect, const ItemInfo& info, const QColor& colour);
    // One line of text on a baseline, cut at the tail to width; match coloured in matchColour, symbols in
    // symbolColour.
    void drawText(QPainter& painter, const QString& text, QPointF baselineStart, double width,
                  Qt::Alignment alignment, const QColor& colour,
                  const std::optional<QuickSelectState::MatchRange>& match = std::nullopt,
                  const QColor& matchColour = {}, const std::vector<qsizetype>& symbols = {},
                  const QColor& symbolColour = {}) const;
    // The icon drawn size by size at the pass's pixel ratio; null when it cannot be drawn yet.
    QPixmap pixmap(const Pass& pass, const Icon& icon, QSizeF size) const;
    // The size an icon comes in; none while it is not ready.
    std::optional<QSizeF> iconSize(const Icon& icon) const;

    // A reference to this mode that the cursor movers hold: empty once the mode is gone.
    std::weak_ptr<AbstractMultiColumnDisplayMode*> weakSelf() const { return m_self; }

private:
    struct RowMetrics {
        double itemHeight = 1;
        double textDrawPosition = 0;
    };
    // From the font, on first use: a mode may be made before fonts can be measured.
    const RowMetrics& rowMetrics() const;
    void requestLazyStates(std::int64_t first, std::int64_t last);
    void drawItem(const Pass& pass, const ItemInfo& info, const QRectF& rect);
    std::optional<Icon> itemIcon(const ItemInfo& info) const;
    void drawLinkBadge(const Pass& pass, const ItemInfo& info, const QRectF& iconRect) const;

    PaneState& m_state;
    std::shared_ptr<DisplayModeListViewDataProvider> m_listView;
    int m_columnCount;
    DisplayModeSettings m_settings;
    DisplayModeEnvironment m_environment;
    QFont m_font;
    QFontMetricsF m_fontMetrics;
    QString m_folderPrefix;
    QString m_folderSuffix;
    double m_iconSize;
    double m_iconMargin;
    mutable std::optional<RowMetrics> m_rowMetrics;
    std::shared_ptr<AbstractMultiColumnDisplayMode*> m_self;
};

} // namespace tovra
