/*
 * Lays out list items column by column in equal widths and paints those that a rectangle touches.
 * Hit tests, item rectangles and painting share rowMetrics() and rowsPerColumn(), so they agree on
 * where an item is. A draw first requests the lazy states that are not loaded, then paints each
 * item with the state known so far. Per item it chooses the colours, paints background, drop
 * frame, icon and badge, and leaves the rest of the row to drawContent().
 */
#include "Tovra/ListView/AbstractMultiColumnDisplayMode.h"

#include "Platform/Text/Text.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/Config/TableConfiguration.h"
#include "Tovra/ListView/IconCache.h"
#include "Tovra/ListView/IconPixmapCache.h"
#include "Tovra/ListView/PaneState.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Plugins/Metrics.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/MutableListModel.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// The integer part of a coordinate quotient, kept where converting it is defined.
std::int64_t integerPart(double value) {
    // std::clamp would pass NaN on, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // 1e15 lies well inside the 64-bit range and is exact in a double. The cast cuts towards zero,
    // so -0.5 gives 0 and not -1.
    constexpr double limit = 1e15;
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

QString shownText(const std::string& bytes) {
    // A line break or another control is drawn as a symbol, never as nothing, and a byte that is not UTF-8
    // by its value; places of the name map to this text through visibleUtf16Offset.
    return QString::fromStdString(platform::text::visibleName(bytes));
}

// The places in shownText(bytes) of the symbols that stand for control characters and bytes, each moved by
// offset.
std::vector<qsizetype> symbolPlaces(const std::string& bytes, qsizetype offset) {
    std::vector<qsizetype> places;
    for (const auto& symbol : platform::text::visibleSymbols(bytes)) {
        // Goes from the byte offset to the UTF-16 offset in the name and from there to the shown
        // text. A symbol may take several units there, and each gets its own entry because
        // drawText() formats one unit per place.
        const auto place = static_cast<qsizetype>(
            platform::text::visibleUtf16Offset(bytes, platform::text::utf16Offset(bytes, symbol.offset)));
        for (std::size_t unit = 0; unit < platform::text::utf16Length(symbol.shown); ++unit)
            places.push_back(offset + place + static_cast<qsizetype>(unit));
    }
    return places;
}

// The text at half strength, or as much stronger as it takes to read at 3:1 on every ground; the text
// itself where even that does not.
QColor symbolColour(const QColor& text, const std::vector<QColor>& grounds) {
    constexpr double least = 3.0;
    for (int step = 0; step < 10; ++step) {
        QColor colour = text;
        // Tries 50 %, 55 % and so on up to 95 % of the text's own alpha; the first strength that
        // passes on all grounds wins.
        colour.setAlphaF(text.alphaF() * (0.5f + 0.05f * float(step)));
        // A translucent colour has no contrast of its own, so it is blended with the ground before
        // the two are compared.
        if (std::all_of(grounds.begin(), grounds.end(), [&](const QColor& ground) {
                return contrastRatio(composited(colour, ground), ground) >= least;
            }))
            return colour;
    }
    return text;
}

const Icon& linkBadgeIcon() {
    static const Icon badge = Icon::themeName("emblem-symbolic-link");
    return badge;
}

// A link whose target cannot be reached.
const Icon& brokenLinkBadgeIcon() {
    static const Icon badge = Icon::themeName("emblem-unreadable");
    return badge;
}

// The badge of a theme without the emblem: an arrow on grey, or a cross on red for a broken link.
void paintLinkBadge(QPainter& painter, const QRectF& rect, bool broken) {
    // Saved and restored so that the pen and the antialiasing do not leak into the rest of the
    // row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, broken ? QColor(0xc0, 0x1c, 0x28) : QColor(0x5e, 0x5c, 0x64));
    // A badge of 16 leaves 4 on each side of an inner square of 8, drawn with a stroke of 2.
    const double inset = rect.width() * 0.25;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(Qt::white, std::max(1.0, rect.width() / 8), Qt::SolidLine, Qt::RoundCap));
    if (broken) {
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    } else {
        // The shaft runs from the lower left to the upper right corner; the two short lines from
        // that corner are the arrow's head.
        painter.drawLine(inner.bottomLeft(), inner.topRight());
        painter.drawLine(inner.topRight(), QPointF(inner.center().x(), inner.top()));
        painter.drawLine(inner.topRight(), QPointF(inner.right(), inner.center().y()));
    }
    painter.restore();
}

} // namespace

DisplayModeSettings DisplayModeSettings::fromConfiguration(const Configuration& configuration) {
    DisplayModeSettings settings;
    settings.circularScroll = configuration[TableConfiguration::circularSelection()];
    settings.hideExtensions = configuration[TableConfiguration::hideExtensions()];
    settings.folderPrefix = configuration[TableConfiguration::folderPrefix()];
    settings.folderSuffix = configuration[TableConfiguration::folderSuffix()];
    settings.font = configuration[FontConfiguration::files()];
    settings.showIcons = configuration[TableConfiguration::showIcons()];
    settings.iconSize = configuration[TableConfiguration::iconSize()];
    settings.colorHighlighting = configuration[TableConfiguration::colorHighlighting()];
    settings.verticalPadding = configuration[TableConfiguration::verticalPadding()];
    return settings;
}

DisplayModeEnvironment DisplayModeEnvironment::from(std::shared_ptr<const Configuration> configuration,
                                                    std::shared_ptr<const Metrics> metrics,
                                                    std::shared_ptr<IconCache> icons) {
    DisplayModeEnvironment environment;
    // Has to come before the lambda takes the pointer over, since configuration is empty after the
    // move.
    environment.settings = DisplayModeSettings::fromConfiguration(*configuration);
    // The theme is looked up at each call, unlike the settings, which are read once. The closure
    // shares ownership of the configuration, so the configuration lives as long as the closure
    // does.
    environment.theme = [configuration = std::move(configuration)]() -> const Theme& {
        return configuration->theme();
    };
    environment.icons = std::move(icons);
    environment.pixmaps = &IconPixmapCache::shared();
    environment.metrics = std::move(metrics);
    return environment;
}

// Members are initialised in the order of their declaration, and this list relies on it:
// m_settings copies from environment before m_environment moves it away, and the font and the
// shown prefix and suffix are built from m_settings.
AbstractMultiColumnDisplayMode::AbstractMultiColumnDisplayMode(
    PaneState& state, std::shared_ptr<DisplayModeListViewDataProvider> listView, int columnCount,
    DisplayModeEnvironment environment)
    : m_state(state), m_listView(std::move(listView)), m_columnCount(columnCount),
      m_settings(environment.settings), m_environment(std::move(environment)),
      m_font(displayFont(m_settings.font)), m_fontMetrics(m_font),
      m_folderPrefix(shownText(m_settings.folderPrefix)), m_folderSuffix(shownText(m_settings.folderSuffix)),
      m_self(std::make_shared<AbstractMultiColumnDisplayMode*>(this)) {
    m_iconSize = static_cast<double>(m_settings.iconSize);
    m_iconMargin = m_iconSize * 0.25;
}

// Computed at the first call and kept in m_rowMetrics, into which the returned reference points.
const AbstractMultiColumnDisplayMode::RowMetrics& AbstractMultiColumnDisplayMode::rowMetrics() const {
    if (m_rowMetrics)
        return *m_rowMetrics;
    const FontMetricsValue metrics = m_environment.fontMetrics.value_or(FontMetricsValue::of(m_font));
    // With a line height of 17, icons of 16 and a padding of 2, the base is the larger of 18.7 and
    // 17.6, and the row becomes 20.7 rounded to 21.
    double base = metrics.lineHeight * 1.1;
    if (m_settings.showIcons)
        base = std::max(base, m_iconSize * 1.1);
    RowMetrics row;
    // A negative padding must not make rows 0 or less high: the layout divides by the row height.
    row.itemHeight = std::max(1.0, std::round(base + static_cast<double>(m_settings.verticalPadding)));
    // The baseline, counted from the row's top, that centres capital letters: a cap height of 11
    // in a row of 21 gives 16, with 5 free above and 5 below.
    row.textDrawPosition = metrics.capHeight + (row.itemHeight - metrics.capHeight) * 0.5;
    return m_rowMetrics.emplace(row);
}

AbstractMultiColumnDisplayMode::~AbstractMultiColumnDisplayMode() = default;

// As many rows as fit in the viewport, unless the columns could not hold all items then; in that
// case the items are spread evenly, rounded up, and the columns run past the viewport. With 3
// columns and 10 fitting rows, 100 items give 34 rows, 25 items give 10 and 4 items give 4. An
// empty list gives 0, which callers have to handle before dividing.
std::int64_t AbstractMultiColumnDisplayMode::rowsPerColumn() const {
    // Only rows that fit whole are counted: a height of 205 with rows of 20 gives 10.
    const std::int64_t visible = integerPart(m_listView->viewportSize().height()) /
                                 std::max<std::int64_t>(1, integerPart(rowMetrics().itemHeight));
    const std::int64_t count = m_state.model().count();
    if (visible * m_columnCount < count)
        return (count + m_columnCount - 1) / m_columnCount;
    return std::min(visible, count);
}

// Items run down a column before the next one starts. With 3 columns of width 100, 10 rows and a
// row height of 20, the point (150, 50) is in column 1, row 2, hence index 12.
std::int64_t AbstractMultiColumnDisplayMode::indexAt(QPointF point) const {
    const double width = m_listView->viewportSize().width();
    // A viewport without width also ends here, so the division below never has a zero divisor.
    if (point.x() < 0 || point.x() >= width)
        return -1;
    const std::int64_t column = integerPart(point.x() / (width / m_columnCount));
    const std::int64_t row = integerPart(point.y() / rowMetrics().itemHeight);
    const std::int64_t index = column * rowsPerColumn() + row;
    const std::int64_t last = m_state.model().count() - 1;
    // Past the end the last item answers; in an empty list last is -1, which then means no item.
    if (index >= 0)
        return std::min(index, last);
    // Reached by a point far enough above the first column: it counts as the first item if there
    // is one.
    return last < 0 ? -1 : 0;
}

// The inverse of indexAt(): with 10 rows of height 20 and columns of width 100, index 12 starts at
// (100, 40). At least one row is assumed, since an empty list would otherwise divide by zero.
QRectF AbstractMultiColumnDisplayMode::itemRect(std::int64_t index) const {
    const std::int64_t rows = std::max<std::int64_t>(1, rowsPerColumn());
    const double width = m_listView->viewportSize().width() / m_columnCount;
    const double rowHeight = rowMetrics().itemHeight;
    return {width * static_cast<double>(index / rows), rowHeight * static_cast<double>(index % rows), width,
            rowHeight};
}

void AbstractMultiColumnDisplayMode::draw(QPainter& painter, const QRectF& rect) {
    painter.fillRect(rect, Qt::transparent);
    const double rowHeight = rowMetrics().itemHeight;
    const std::int64_t rows = rowsPerColumn();
    if (rows == 0 || m_columnCount < 1)
        return;
    // The rows of a column that rect touches. With a row height of 20, a rect from 25 to 60 gives
    // first 1 and last 3, and last drops to 2 because row 3 begins exactly at 60.
    const std::int64_t first = std::clamp<std::int64_t>(integerPart(rect.top() / rowHeight), 0, rows - 1);
    std::int64_t last = integerPart(rect.bottom() / rowHeight);
    if (rowHeight * static_cast<double>(last) == rect.bottom())
        --last; // a row that only touches the bottom edge is not drawn
    last = std::min(last, rows - 1);
    if (last < first)
        return;

    const MutableListModel& model = m_state.model();
    const std::int64_t count = model.count();
    const std::int64_t current = model.currentIndex();
    const std::int64_t dropTarget = m_listView->dragDropTargetIndex();
    // What is the same for all items of this draw is read once and passed along. A painter without
    // a device counts as having a pixel ratio of 1.
    const Pass pass{painter,
                    m_environment.theme(),
                    model.quickSelect().matcher(),
                    m_listView->viewportSize(),
                    m_listView->isFocused(),
                    m_listView->isWindowKey(),
                    painter.device() ? painter.device()->devicePixelRatioF() : 1.0};
    const double width = pass.viewport.width() / m_columnCount;

    // The range is continuous from the first drawn row of the first column to the last drawn row
    // of the last one. With 3 columns of 10 rows and rows 2 to 4 drawn it is 2 to 24, so items
    // between the drawn stretches are requested as well.
    requestLazyStates(first, std::min(count - 1, (m_columnCount - 1) * rows + last));
    // Rows read the state as it is after the request: a request never changes it at once.
    const LazyPaneStateImpl& lazy = m_state.lazyState().mutableState();
    const auto lazyCount = static_cast<std::int64_t>(lazy.count());
    for (int column = 0; column < m_columnCount; ++column) {
        // A column that begins past the last item has its start at or above count, and the loop
        // below draws nothing.
        const std::int64_t start = column * rows + first;
        const std::int64_t end = std::min(column * rows + last, count - 1);
        double y = rowHeight * static_cast<double>(first);
        for (std::int64_t index = start; index < count && index <= end; ++index, y += rowHeight) {
            // Lazy states are kept by raw index, which is not the shown index. An item without a
            // raw index, or beyond the states held so far, is drawn with the empty state.
            const std::int64_t raw = model.rawIndex(index);
            const LazyItemState& lazyState =
                raw >= 0 && raw < lazyCount ? lazy.itemState(raw) : LazyItemStateImpl::empty();
            // The parity is taken from the row within the column and not from the index, so that
            // stripes line up across columns even when a column has an odd number of rows.
            const ItemInfo info{index,
                                model.item(index),
                                lazyState,
                                (index % rows) % 2 == 0,
                                index == current,
                                model.isSelected(index),
                                index == dropTarget};
            drawItem(pass, info, QRectF(width * column, y, width, rowHeight));
        }
    }
}

// Gathers the items of [first, last] that are not loaded yet into one request. Both ends must be
// valid indices of the model, which draw() ensures by capping last at count - 1.
void AbstractMultiColumnDisplayMode::requestLazyStates(std::int64_t first, std::int64_t last) {
    if (last < first)
        return;
    const MutableListModel& model = m_state.model();
    LazyPaneStateManager& manager = m_state.lazyState();
    // A copy, so that the manager can be given the very state by which the rows were judged.
    LazyPaneStateImpl snapshot = manager.mutableState();
    const auto loadedCount = static_cast<std::int64_t>(snapshot.count());
    std::vector<LazyPaneStateManager::Row> rows;
    for (std::int64_t index = first; index <= last; ++index) {
        const std::int64_t raw = model.rawIndex(index);
        // Without a raw index there is no place to keep a state for the item.
        if (raw < 0)
            continue;
        // A raw index beyond the snapshot counts as not loaded.
        if (raw < loadedCount && snapshot.itemState(raw).isLoaded())
            continue;
        rows.emplace_back(raw, model.item(index));
    }
    if (!rows.empty())
        manager.requestItemState(std::move(rows), std::move(snapshot));
}

// Paints in layers, each over the one before: background, drop frame, icon with its badge, then
// the content.
void AbstractMultiColumnDisplayMode::drawItem(const Pass& pass, const ItemInfo& info, const QRectF& rect) {
    const ItemColors colours = itemColors(info);
    QPainter& painter = pass.painter;
    // The lowest unit of the row stays free, which keeps the backgrounds of neighbouring selected
    // rows apart.
    if (colours.background && rect.height() > 2)
        painter.fillRect(QRectF(rect.x(), rect.y(), rect.width(), rect.height() - 1), *colours.background);
    if (info.isDragDropSelection) {
        const auto& files = pass.theme.files();
        const double lineWidth = files.dragDropSelectionWidth;
        painter.save();
        // Source mode replaces the pixels underneath instead of blending, so a translucent frame
        // colour does not mix with the background just painted.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(QPen(files.dragDropSelectionColor, lineWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path; moving the path in by half the line width keeps the whole
        // frame inside the row.
        painter.drawRect(rect.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2));
        painter.restore();
    }
    if (m_settings.showIcons) {
        if (const auto icon = itemIcon(info)) {
            // The icon is centred and its offset rounded to a whole unit: a row of 21 and an icon
            // of 16 give 2.5, hence 3.
            const double y = rect.y() + std::round(std::abs(rowMetrics().itemHeight - m_iconSize) * 0.5);
            const QRectF iconRect(rect.x() + horizontalInset, y, m_iconSize, m_iconSize);
            // The source rectangle used below is the whole image in its own pixels, so a pixmap
            // denser than the logical size is scaled into iconRect. The badge is drawn even when
            // there is no image.
            const QPixmap image = pixmap(pass, *icon, iconRect.size());
            if (!image.isNull())
                painter.drawPixmap(iconRect, image, QRectF(QPointF(0, 0), image.size()));
            drawLinkBadge(pass, info, iconRect);
        }
    }
    // Depends on the setting and not on whether an icon was found, so that titles stay aligned
    // while icons are absent.
    const double offset = horizontalInset + (m_settings.showIcons ? m_iconSize + m_iconMargin : 0);
    drawContent(pass,
                QRectF(rect.x() + offset, rect.y(), rect.width() - offset - horizontalInset, rect.height()),
                info, colours.text, colours.secondary);
}

// The current item of a focused list comes first, then selection, then the plain colours. Without
// focus the current item is coloured like any other.
AbstractMultiColumnDisplayMode::ItemColors
AbstractMultiColumnDisplayMode::itemColors(const ItemInfo& info) const {
    const Theme& theme = m_environment.theme();
    const auto& files = theme.files();
    const bool hidden = info.item.isFile() && info.item.info().isHidden();
    ItemColors colours;
    if (info.isCurrent && m_listView->isFocused()) {
        QColor background = info.isSelected ? files.backgroundCurrentSelected : files.backgroundCurrent;
        // In a window that is not the key window the cursor's background is half as strong.
        if (!m_listView->isWindowKey())
            background.setAlphaF(background.alphaF() * 0.5f);
        colours.background = background;
        colours.text = info.isSelected ? files.textCurrentSelected : files.textCurrent;
    } else if (info.isSelected) {
        colours.background = files.backgroundSelected;
        colours.text = files.textSelected;
    } else {
        colours.text = hidden ? files.textHidden : files.textNormal;
    }
    // Taken before highlighting can replace the text colour, so the secondary colour never takes
    // on the highlighting. Unless the file is hidden it is weakened by 0.3 but kept at 0.3 or
    // more: an alpha of 1 gives 0.7, one of 0.5 gives 0.3.
    colours.secondary = colours.text;
    if (!hidden)
        colours.secondary.setAlphaF(std::max(colours.text.alphaF() - 0.3f, 0.3f));
    const bool plain = !(info.isCurrent && m_listView->isFocused()) && !info.isSelected;
    // Highlighting colours only rows that neither selection nor the focused cursor has coloured; a
    // negative index means that there is none.
    if (plain && m_settings.colorHighlighting && theme.highlighting() &&
        info.lazyState.highlightingColor() >= 0)
        colours.text = (*theme.highlighting())[ThemeHighlighting::Index(info.lazyState.highlightingColor())];
    // Comes last because it needs the final text colour and background. The row may lie on either
    // stripe, and its background may be translucent, so both blended grounds have to pass the
    // contrast test.
    std::vector<QColor> grounds{files.backgroundNormal, files.backgroundAlternate};
    if (colours.background)
        for (QColor& ground : grounds)
            ground = composited(*colours.background, ground);
    colours.symbol = symbolColour(colours.text, grounds);
    return colours;
}

// The icon of the lazy state wins, then what the icon cache gives for the file. Only the up item
// falls back to a generic icon; other items may end without one, and then get no badge either.
std::optional<Icon> AbstractMultiColumnDisplayMode::itemIcon(const ItemInfo& info) const {
    if (const auto& icon = info.lazyState.fileIcon())
        return icon;
    if (!m_environment.icons)
        return std::nullopt;
    if (auto icon = m_environment.icons->loadIcon(info.item.info()))
        return icon;
    if (info.item.isUp())
        return m_environment.icons->genericIcon(info.item.info());
    return std::nullopt;
}

void AbstractMultiColumnDisplayMode::drawLinkBadge(const Pass& pass, const ItemInfo& info,
                                                   const QRectF& iconRect) const {
    if (!info.item.isFile())
        return;
    const FileInfo& file = info.item.info();
    if (!file.isSymbolicLink() && !file.isAlias())
        return;
    // Icon themes draw a link with its target's icon, so every link gets the badge, local ones too. A
    // loaded link without a target is broken (dangling or unreadable).
    const bool broken = file.isSymbolicLink() && info.lazyState.isLoaded() && !info.lazyState.linkTarget();
    // In the icon's lower right quarter, so that the icon stays recognisable.
    const double side = std::max(8.0, std::round(iconRect.width() / 2));
    // An icon of 32 gets a badge of 16, and one below 16 still gets a badge of 8, which then
    // covers more than a quarter of it.
    const QRectF badgeRect(iconRect.right() - side, iconRect.bottom() - side, side, side);
    const QPixmap badge = pixmap(pass, broken ? brokenLinkBadgeIcon() : linkBadgeIcon(), badgeRect.size());
    // No pixmap means that the badge is painted by hand, also when there is no pixmap cache at
    // all.
    if (badge.isNull())
        paintLinkBadge(pass.painter, badgeRect, broken);
    else
        pass.painter.drawPixmap(badgeRect, badge, QRectF(QPointF(0, 0), badge.size()));
}

QPixmap AbstractMultiColumnDisplayMode::pixmap(const Pass& pass, const Icon& icon, QSizeF size) const {
    if (!m_environment.pixmaps)
        return {};
    return m_environment.pixmaps->pixmap(icon, size, pass.devicePixelRatio);
}

std::optional<QSizeF> AbstractMultiColumnDisplayMode::iconSize(const Icon& icon) const {
    if (!m_environment.pixmaps)
        return std::nullopt;
    return m_environment.pixmaps->naturalSize(icon);
}

// For callers outside a draw, which have no pass to take the matcher from.
AbstractMultiColumnDisplayMode::Title
AbstractMultiColumnDisplayMode::titleString(const ListModelItem& item) const {
    return titleString(item, m_state.model().quickSelect().matcher());
}

AbstractMultiColumnDisplayMode::Title
AbstractMultiColumnDisplayMode::titleString(const ListModelItem& item,
                                            const QuickSelectState::Matcher& matcher) const {
    const auto decorated = [&](const QString& name) { return m_folderPrefix + name + m_folderSuffix; };
    // The up item's name is fixed and is never matched.
    if (item.isUp())
        return {decorated(QStringLiteral("..")), std::nullopt};
    const FileInfo& info = item.info();
    const bool isDecorated = info.isPlainFolder();
    const std::string name =
        !isDecorated && m_settings.hideExtensions ? info.nameWithoutPathExtension() : info.name();
    // Folder names stand behind the prefix, so the places of their symbols move by its length.
    Title title{isDecorated ? decorated(shownText(name)) : shownText(name), std::nullopt,
                symbolPlaces(name, isDecorated ? m_folderPrefix.size() : 0)};
    // The matcher sees the name without decoration and symbols, so its range has to be mapped to
    // the shown text. With a prefix of one unit and no symbols, a match at 2 of length 3 moves to
    // 3 and keeps its length.
    if (matcher) {
        if (auto match = matcher(name)) {
            // The end is mapped on its own, because symbols inside the match can make it longer
            // when shown. It must be computed before the next line overwrites the location it
            // needs.
            const std::size_t end = platform::text::visibleUtf16Offset(name, match->location + match->length);
            match->location = platform::text::visibleUtf16Offset(name, match->location);
            match->length = end - match->location;
            if (isDecorated)
                match->location += static_cast<std::size_t>(m_folderPrefix.size());
            title.match = match;
        }
    }
    return title;
}

void AbstractMultiColumnDisplayMode::drawContent(const Pass& pass, const QRectF& rect, const ItemInfo& info,
                                                 const QColor& text, const QColor&) {
    drawTitle(pass, rect, info, text);
}

void AbstractMultiColumnDisplayMode::drawTitle(const Pass& pass, const QRectF& rect, const ItemInfo& info,
                                               const QColor& colour) {
    const Title title = titleString(info.item, pass.matcher);
    // The colours are worked out a second time only for names with symbols. Otherwise the invalid
    // colour makes drawText() fall back to the text colour.
    const QColor symbol = title.symbols.empty() ? QColor() : itemColors(info).symbol;
    drawText(pass.painter, title.text, QPointF(rect.x(), rect.y() + rowMetrics().textDrawPosition),
             rect.width(), Qt::AlignLeft, colour, title.match, pass.theme.files().textMatched, title.symbols,
             symbol);
}

// Draws one line, cut with an ellipsis to fit width. The x of baselineStart is the left edge of
// the available space whatever the alignment: with a width of 100 and a text of 60, right
// alignment starts 40 further on and centring 20.
void AbstractMultiColumnDisplayMode::drawText(QPainter& painter, const QString& text, QPointF baselineStart,
                                              double width, Qt::Alignment alignment, const QColor& colour,
                                              const std::optional<QuickSelectState::MatchRange>& match,
                                              const QColor& matchColour,
                                              const std::vector<qsizetype>& symbols,
                                              const QColor& symbolColour) const {
    if (width <= 0 || text.isEmpty())
        return;
    const QString shown = m_fontMetrics.elidedText(text, Qt::ElideRight, width);
    if (shown.isEmpty())
        return;
    const double advance = m_fontMetrics.horizontalAdvance(shown);
    double x = baselineStart.x();
    if (alignment & Qt::AlignRight)
        x += width - advance;
    else if (alignment & Qt::AlignHCenter)
        x += (width - advance) / 2;

    painter.setFont(m_font);
    painter.setPen(colour);
    // Only the part of the match that is still shown; an elided tail ends in the ellipsis.
    const qsizetype visible = shown.size() == text.size() ? shown.size() : shown.size() - 1;
    // Both ends are cut to the visible part. If a text of 12 units is shown as 5 units and the
    // ellipsis, a match over [3, 8) shrinks to [3, 5), and one starting at 7 becomes empty and is
    // dropped.
    const qsizetype start =
        match ? static_cast<qsizetype>(std::min<std::size_t>(match->location, visible)) : 0;
    const qsizetype end = match ? static_cast<qsizetype>(std::min<std::size_t>(
                                      match->location + match->length, static_cast<std::size_t>(visible)))
                                : 0;
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat dimmed;
    dimmed.setForeground(symbolColour.isValid() ? symbolColour : colour);
    // Symbols in the cut tail are left out, so the ellipsis keeps the normal colour.
    for (const qsizetype place : symbols)
        if (place < visible)
            formats.append(QTextLayout::FormatRange{static_cast<int>(place), 1, dimmed});
    if (end > start) {
        QTextCharFormat matched;
        matched.setForeground(matchColour);
        formats.append(
            QTextLayout::FormatRange{static_cast<int>(start), static_cast<int>(end - start), matched});
    }
    // Text in a single colour needs no layout and is drawn directly.
    if (formats.isEmpty()) {
        painter.drawText(QPointF(x, baselineStart.y()), shown);
        return;
    }
    QTextLayout layout(shown, m_font, painter.device());
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The text already fits, so the spare width only keeps the layout from breaking the line and
    // losing its end.
    line.setLineWidth(advance + 1000);
    layout.endLayout();
    // A layout is placed by its top and drawText() by the baseline; taking off the ascent puts
    // both on the same baseline.
    layout.draw(&painter, QPointF(x, baselineStart.y() - line.ascent()));
}

} // namespace tovra
