/*
 * Turns mouse events into a small hover, press and drag state, and paints the tabs from that state
 * and the data source. The bar keeps no tabs of its own, only indexes into the data source with -1
 * for none, and reads count and items afresh for each gesture and paint. A press selects at once
 * through the delegate, while closing and reordering wait for the release. Hit testing and
 * painting rely on the same equal cell width and the same closeBox(), so a change to one must
 * reach the other.
 */
#include "Tovra/Panes/TabBarView.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/UI/FontsReady.h"
#include "Tovra/UI/GoodProgressBar.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/Theme/ThemeAppearance.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tovra {

namespace {

// The length is passed along, so the conversion does not depend on a terminating zero.
QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The metrics come from the display font, the one the titles are drawn with, so the height and the
// baseline agree with the text.
TabBarView::ModeStyle modeStyle(const QFont& configured) {
    const QFont font = displayFont(configured);
    return {font, FontMetricsValue::of(font)};
}

} // namespace

// The style function keeps its own reference to the configuration and reads both tab fonts
// whenever the style has to be built. Mouse tracking is needed for hovering: without it Qt sends
// move events only while a button is down.
TabBarView::TabBarView(std::shared_ptr<Configuration> configuration, QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_style(configuration, [configuration] {
          return Style{modeStyle(configuration->get(FontConfiguration::tabs())),
                       modeStyle(configuration->get(FontConfiguration::virtualTabs()))};
      }) {
    setMouseTracking(true);
    fitHeight();
}

TabBarView::~TabBarView() = default;

void TabBarView::setDataSource(std::shared_ptr<TabBarViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    update();
}

const TabBarView::Style& TabBarView::style() const {
    return m_style.get();
}

// The height depends on the style's metrics, so it is fitted again and not just the drawing
// renewed.
void TabBarView::setStyleOverride(std::optional<Style> style) {
    m_style.setOverride(std::move(style));
    reloadConfiguration();
}

// The taller of the two fonts decides, so the bar keeps its height when a tab turns virtual. With
// line heights of 15 and 16.5, 16.5 × 1.3 = 21.45 is cut to 21 and gives 25.
int TabBarView::preferredHeight() const {
    const Style& s = style();
    const double line = std::max(s.normal.metrics.lineHeight, s.virtualTab.metrics.lineHeight);
    return chromeHeight(*this, static_cast<int>(line * 1.3) + 4);
}

void TabBarView::fitHeight() {
    FontsReady::whenReady(this, [this] { setFixedHeight(preferredHeight()); });
}

void TabBarView::reloadConfiguration() {
    fitHeight();
    update();
}

// The visibility changes first because preferredHeight() depends on it.
void TabBarView::setVisible(bool visible) {
    QWidget::setVisible(visible);
    fitHeight();
}

// The width is a fraction, not rounded to pixels. With no tabs the division yields infinity or
// NaN, which tabIndexAt() turns into no tab.
double TabBarView::tabWidth() const {
    const int n = m_dataSource ? m_dataSource->count() : 0;
    return static_cast<double>(width()) / n;
}

// Divides by the cell width and drops the fraction: in a bar 300 wide with three tabs, x = 250
// gives 2.5 and so tab 2, while x = 300 gives 3, which is past the end.
std::optional<int> TabBarView::tabIndexAt(double x) const {
    if (!m_dataSource)
        return std::nullopt;
    const double quotient = x / tabWidth();
    // A bar of zero width gives infinity or NaN here, and converting either to an integer would be
    // undefined.
    if (!std::isfinite(quotient))
        return std::nullopt;
    const auto i = static_cast<long long>(std::trunc(quotient));
    if (i < 0 || i >= m_dataSource->count())
        return std::nullopt;
    return static_cast<int>(i);
}

// A tab 24 high gets a box of 16 with 4 above, below and to its left. The tab's width plays no
// part.
QRectF TabBarView::closeBox(const QRectF& tab) {
    const double h = tab.height();
    const double s = std::floor(2 * h / 3);
    return QRectF(tab.x() + (h - s) / 2, tab.y() + (h - s) / 2, s, s);
}

// In a cell 100 wide the title may take 92. The lower bound of 0 keeps cells narrower than the
// padding from asking for a negative width.
QString TabBarView::elidedTitle(const QString& title, const QFont& font, double cellWidth) {
    return QFontMetricsF(font).elidedText(title, Qt::ElideRight, std::max(0.0, cellWidth - 2 * textPadding));
}

// Records the tab under the point and whether the point is in its close box. A repaint is asked
// for only when one of the two changes, since this runs on each mouse move.
void TabBarView::updateHover(const QPointF& point) {
    if (!m_dataSource)
        return;
    const auto index = tabIndexAt(point.x());
    if (!index) {
        if (m_overCurrentTabId >= 0) {
            m_overCurrentTabId = -1;
            m_overCloseButton = false;
            update();
        }
        return;
    }
    const double w = tabWidth();
    const bool over = closeBox(QRectF(w * *index, 0, w, height())).contains(point);
    if (*index == m_overCurrentTabId && over == m_overCloseButton)
        return;
    m_overCurrentTabId = *index;
    m_overCloseButton = over;
    update();
}

void TabBarView::mouseExited() {
    m_overCurrentTabId = -1;
    update();
}

// A press in a close box only arms the closing; a press elsewhere selects the tab and arms a drag.
// The drag state is complete before the first move, and until then the moving tab sits exactly in
// its own cell.
void TabBarView::mouseDown(const QPointF& point) {
    if (!m_dataSource)
        return;
    // Read before selectTab(), which may change the active index; the comparison below needs the
    // old one.
    const int active = m_dataSource->activeIndex();
    m_mouseDragged = false;
    const int n = m_dataSource->count();
    if (n < 1)
        return;
    const double w = tabWidth();
    const auto index = tabIndexAt(point.x());
    if (!index)
        return;
    const double tabX = w * *index;
    // A lone tab has no close box, so a press there selects like any other.
    if (n >= 2 && closeBox(QRectF(tabX, 0, w, height())).contains(point)) {
        m_pressedCloseButton = true;
        update();
        return;
    }
    m_pressedCloseButton = false;
    if (m_delegate)
        m_delegate->selectTab(*index);
    if (*index != active)
        update();
    m_movingSourceTabId = m_movingCurrentTabId = *index;
    // The cell width is fixed for the whole drag, and the offset keeps the tab at the same
    // distance from the cursor as when it was pressed.
    m_movingTabWidth = w;
    m_movingTabX = tabX;
    m_movingCursorXOffset = point.x() - tabX;
}

// Moves the dragged tab with the cursor and works out the slot it would drop into. Nothing is
// reordered yet: paintEvent() only shifts the other tabs aside.
void TabBarView::mouseDragged(const QPointF& point) {
    if (!m_dataSource || m_movingSourceTabId < 0)
        return;
    const double x = point.x() - m_movingCursorXOffset;
    m_movingTabX = x;
    m_mouseDragged = true;
    // The slot is the cell nearest to the tab's left edge. With cells of 100 and x = 260 the
    // quotient gives 2, and the remaining 60 is over half a cell, so the slot is 3; the clamp then
    // keeps it among the existing tabs.
    int slot = static_cast<int>(std::trunc(x / m_movingTabWidth));
    if (std::fmod(x, m_movingTabWidth) > m_movingTabWidth / 2)
        ++slot;
    m_movingCurrentTabId = std::clamp(slot, 0, std::max(0, m_dataSource->count() - 1));
    update();
}

// Finishes whichever gesture mouseDown() armed. A close press returns there before arming a drag,
// so one press does not lead to both.
void TabBarView::mouseUp(const QPointF& point) {
    if (!m_dataSource)
        return;
    m_mouseDragged = false;
    if (m_pressedCloseButton) {
        // The press and hover state is cleared before the delegate is called, because closing can
        // change the tabs those indexes refer to.
        m_pressedCloseButton = false;
        m_overCloseButton = false;
        m_overCurrentTabId = -1;
        update();
        if (const auto index = tabIndexAt(point.x())) {
            const double w = tabWidth();
            // Releasing outside a close box cancels the closing.
            if (closeBox(QRectF(w * *index, 0, w, height())).contains(point) && m_delegate)
                m_delegate->closeTab(*index);
        }
    }
    if (m_movingSourceTabId >= 0) {
        // A click without a drag, or a drag back to the start, leaves both indexes equal and
        // reorders nothing.
        if (m_movingSourceTabId != m_movingCurrentTabId)
            moveTab(m_movingSourceTabId, m_movingCurrentTabId);
        m_movingSourceTabId = m_movingCurrentTabId = -1;
        update();
    }
}

void TabBarView::rightMouseUp(const QPointF& point, int clickCount, const QPoint& windowPosition) {
    if (clickCount != 1)
        return;
    if (const auto index = tabIndexAt(point.x()); index && m_delegate)
        m_delegate->showTabMenu(*index, windowPosition);
}

void TabBarView::otherMouseUp(const QPointF& point, int clickCount, std::optional<MouseButton> button) {
    if (clickCount != 1 || button != MouseButton::middle)
        return;
    if (const auto index = tabIndexAt(point.x()); index && m_delegate)
        m_delegate->closeTab(*index);
}

// Builds the new order by copying the items without the dragged one and putting that in once the
// list has reached length to. Moving 0 to 2 in A B C D gives B C A D. The data source itself is
// not touched; the delegate gets the finished list.
void TabBarView::moveTab(int from, int to) {
    const int n = m_dataSource->count();
    if (n < 1)
        return;
    std::vector<std::shared_ptr<TabBarItem>> items;
    bool placed = false;
    for (int i = 0; i < n; ++i) {
        if (!placed && static_cast<int>(items.size()) == to) {
            items.push_back(m_dataSource->item(from));
            placed = true;
        }
        if (i != from)
            items.push_back(m_dataSource->item(i));
    }
    // When the target is the last place, the list reaches that length only after the loop.
    if (!placed && static_cast<int>(items.size()) == to)
        items.push_back(m_dataSource->item(from));
    if (m_delegate)
        m_delegate->reorderTabs(items, to);
    update();
}

// Sends translated input to the gesture methods and marks it handled. Events that are no input,
// and kinds without a gesture here, go on to QWidget.
bool TabBarView::event(QEvent* event) {
    const auto input = m_input.translate(*event);
    if (!input)
        return QWidget::event(event);
    const QPoint windowPosition = window() ? mapTo(window(), input->position.toPoint()) : QPoint();
    switch (input->kind) {
    case InputEventKind::mouseEntered:
    case InputEventKind::mouseMoved:
        updateHover(input->position);
        break;
    case InputEventKind::mouseExited:
        mouseExited();
        break;
    case InputEventKind::mouseDown:
        mouseDown(input->position);
        break;
    case InputEventKind::mouseDragged:
        mouseDragged(input->position);
        break;
    case InputEventKind::mouseUp:
        mouseUp(input->position);
        break;
    case InputEventKind::rightMouseUp:
        rightMouseUp(input->position, input->clickCount, windowPosition);
        break;
    case InputEventKind::otherMouseUp:
        otherMouseUp(input->position, input->clickCount, input->button);
        break;
    default:
        return QWidget::event(event);
    }
    return true;
}

void TabBarView::drawTabBackground(QPainter& painter, const QColor& color, bool striped, const QRectF& rect) {
    painter.fillRect(rect, color);
    if (!striped)
        return;
    // The stripes leave a plain border of 2 on each side; a cell too small for that gets none.
    const QRectF inner = rect.adjusted(2, 2, -2, -2);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const QColor stripe = ThemeAppearances::hasDarkAppearance(*this) ? highlightWithLevel(color, 0.04)
                                                                     : shadowWithLevel(color, 0.08);
    // Save and restore confine the clip to the stripes; otherwise the title and close button drawn
    // next would be cut to it.
    painter.save();
    painter.setClipRect(inner, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(stripe);
    for (const QPolygonF& band : ProgressStripes::layout(inner, inner.height() * 4 / 5, 0).bands)
        painter.drawPolygon(band);
    painter.restore();
}

// Both colours are shifted from the tab's own, twice as far while the button is pressed. Away from
// the box they are also made translucent, so the button stands out only under the mouse.
void TabBarView::drawCloseButton(QPainter& painter, QColor background, QColor foreground, const QRectF& tab) {
    const QRectF box = closeBox(tab);
    const double s = box.width();
    const double level = m_pressedCloseButton ? 0.4 : 0.2;
    const bool dark = ThemeAppearances::hasDarkAppearance(*this);
    background = dark ? highlightWithLevel(background, level) : shadowWithLevel(background, level);
    foreground = dark ? highlightWithLevel(foreground, level) : shadowWithLevel(foreground, level);
    if (!m_overCloseButton) {
        background = withAlpha(background, 0.3);
        foreground = withAlpha(foreground, 0.8);
    }
    QPainterPath path;
    path.addRoundedRect(box, 2, 2);
    painter.fillPath(path, background);
    painter.setPen(QPen(foreground, 1.0));
    const double q = s / 4;
    painter.drawLine(QPointF(box.left() + q, box.top() + q), QPointF(box.right() - q, box.bottom() - q));
    painter.drawLine(QPointF(box.right() - q, box.top() + q), QPointF(box.left() + q, box.bottom() - q));
}

void TabBarView::drawTitle(QPainter& painter, const TabBarItem& item, const QColor& color,
                           const QRectF& tab) {
    const ModeStyle& mode = item.isVirtual() ? style().virtualTab : style().normal;
    const QString title =
        elidedTitle(text(platform::text::visibleName(item.title())), mode.font, tab.width());
    const double drawn = QFontMetricsF(mode.font).horizontalAdvance(title);
    painter.setFont(mode.font);
    painter.setPen(color);
    // drawText() takes the baseline. In a bar 24 high with capitals of 10 it lies at 17, so the
    // capitals span 7 to 17 and sit in the middle.
    painter.drawText(QPointF(tab.x() + (tab.width() - drawn) / 2, (height() + mode.metrics.capHeight) / 2),
                     title);
}

// Paints the inactive tabs first and the active one last, so a dragged tab lies above its
// neighbours.
void TabBarView::paintEvent(QPaintEvent*) {
    if (!m_dataSource)
        return;
    const Theme::Tabs& colors = m_configuration->theme().tabs();
    QPainter painter(this);
    const double W = width();
    const double H = height();
    painter.fillRect(rect(), colors.background);
    const int n = m_dataSource->count();
    if (n < 1)
        return;
    const int a = m_dataSource->activeIndex();
    const int s = m_movingSourceTabId;
    const int t = m_movingCurrentTabId;
    const bool dragging = m_mouseDragged;
    const double w = W / n;
    // Callers pass a half pixel so that the line of width 1 covers one pixel column.
    const auto separator = [&](double x) {
        painter.setPen(QPen(colors.separator, 1.0));
        painter.drawLine(QPointF(x, 0), QPointF(x, H - 1));
    };

    for (int i = 0; i < n; ++i) {
        if (i == a)
            continue;
        const auto item = m_dataSource->item(i);
        double x = w * i;
        // Tabs between the source and the target slot make room. Dragging 0 to 2 moves tabs 1 and
        // 2 one cell left; dragging 2 to 0 moves tabs 0 and 1 one cell right.
        if (s >= 0) {
            if (s < i && i <= t)
                x -= w;
            else if (t <= i && i <= s)
                x += w;
        }
        // The last tab runs to the right edge of the bar, except when the dragged tab is headed
        // for the last slot and needs that room.
        const double width = i == n - 1 && t != n - 1 ? W - x : w;
        QColor background = colors.inactiveBackground;
        if (!dragging && i == m_overCurrentTabId)
            background = shadowWithLevel(background, 0.1);
        const QRectF tab(x, 0, width, H);
        drawTabBackground(painter, background, item->isVirtual(), tab);
        if (i > 0)
            separator(x + 0.5);
        // The dragged tab carries its own borders away, so its left neighbour marks the edge of
        // the gap.
        if (dragging && i < n - 1 && i == s - 1)
            separator(tab.right() - 0.5);
        drawTitle(painter, *item, colors.inactiveText, tab);
        if (n >= 2 && i == m_overCurrentTabId)
            drawCloseButton(painter, background, colors.inactiveText, tab);
    }
    if (a >= 0 && a < n) {
        const auto item = m_dataSource->item(a);
        const bool activeDragged = dragging && s == a;
        // The position comes from the drag as soon as the tab is pressed; before the first move
        // that equals its own cell.
        const double x = s == a ? m_movingTabX : w * a;
        const QRectF tab(x, 0, w, H);
        drawTabBackground(painter, colors.activeBackground, item->isVirtual(), tab);
        if (!(a == 0 && !activeDragged))
            separator(x + 0.5);
        if (activeDragged)
            separator(tab.right() - 0.5);
        drawTitle(painter, *item, colors.activeText, tab);
        // During a drag the active tab keeps its close button even when the hover index names
        // another tab.
        if (n >= 2 && (dragging || a == m_overCurrentTabId))
            drawCloseButton(painter, colors.activeBackground, colors.activeText, tab);
    }
    painter.setPen(QPen(colors.separator, 1.0));
    painter.drawLine(QPointF(0, H - 0.5), QPointF(W, H - 0.5));
}

} // namespace tovra
