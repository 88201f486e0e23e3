/*
 * Draws a row of action buttons and runs the action whose button is clicked. The configured array
 * becomes items, each an action with an optional hotkey and colours, and the items and the font
 * style are held in members that read the configuration. Painting and hit-testing take their
 * rectangles from the same layout, so a click lands on the button as drawn. A press records the
 * button's index, painting darkens that button, and a release over the same button runs its action
 * in the active window.
 */
#include "Tovra/ListView/ActionBarView.h"

#include "Tovra/Config/ActionBarConfiguration.h"
#include "Tovra/Config/BehaviorConfiguration.h"
#include "Tovra/Config/ColorValue.h"
#include "Tovra/Config/FontConfiguration.h"
#include "Tovra/UI/FontsReady.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"
#include "TovraApi/UI/Action.h"
#include "TovraApi/UI/ActionRepository.h"
#include "TovraApi/UI/WindowContext.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace tovra {

namespace {

// The colour darkened by a fifth towards black, as a pressed button shows it.
QColor pressed(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Alpha is left as it is, so a translucent button stays equally translucent while pressed.
    return QColor::fromRgbF(rgb.redF() * 0.8f, rgb.greenF() * 0.8f, rgb.blueF() * 0.8f, rgb.alphaF());
}

// Traces the outline clockwise from the top left, one line and one arc per corner. Qt counts
// angles anticlockwise from three o'clock, hence the sweeps of -90. Each arc's box is twice its
// radius wide and high, so two radii along one side must not add up to more than that side.
QPainterPath roundedRect(const QRectF& r, double topLeft, double topRight, double bottomRight,
                         double bottomLeft) {
    QPainterPath path;
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * topRight, r.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.arcTo(
        QRectF(r.right() - 2 * bottomRight, r.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight),
        0, -90);
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

// Builds the buttons in configured order. A value that is missing or not an array gives no
// buttons, and an entry without a usable id or with an id the repository doesn't know is dropped
// without affecting the others.
std::vector<ActionBarItem> ActionBarItem::read(const Configuration& configuration,
                                               const ActionRepository& repository) {
    std::vector<ActionBarItem> items;
    const auto value = configuration.get(ActionBarConfiguration::actionBar());
    const auto array = value ? value->asArray() : nullptr;
    if (!array)
        return items;
    for (const auto& element : *array) {
        ActionBarItem item;
        // An entry is either a plain id string or an object with an id and its own colours; for an
        // object, its "id" member replaces whatever was read here.
        std::optional<std::string> id = element->asString();
        if (const auto object = element->asObject()) {
            const auto idValue = object->value("id");
            id = idValue ? idValue->asString() : std::nullopt;
            item.backgroundColor = colorValue(object->value("backgroundColor"));
            item.textColor = colorValue(object->value("textColor"));
        }
        if (!id)
            continue;
        item.action = repository.action(*id);
        if (!item.action)
            continue;
        // With several hotkeys for one action, the last in the list is the one shown.
        const auto hotkeys = repository.getHotkeys(*item.action);
        if (!hotkeys.empty())
            item.hotkey = hotkeys.back();
        items.push_back(std::move(item));
    }
    return items;
}

// Both cached members are set up from m_sources, as the parameter has been moved from by then, so
// m_sources has to be declared before them in the class.
ActionBarView::ActionBarView(Sources sources, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)),
      m_items({m_sources.configuration},
              [this] { return ActionBarItem::read(*m_sources.configuration, *m_sources.repository); }),
      m_style({m_sources.configuration}, [this] {
          const QFont font = displayFont(m_sources.configuration->get(FontConfiguration::actionBar()));
          return Style{font, FontMetricsValue::of(font)};
      }) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

const std::vector<ActionBarItem>& ActionBarView::items() {
    return m_items.value();
}

// Hides QWidget::style(): inside this class style() gives the bar's font and its metrics, not the
// QStyle.
const ActionBarView::Style& ActionBarView::style() {
    return m_style.value();
}

int ActionBarView::barHeight(double lineHeight) {
    return int(lineHeight + 2 * buttonTextInsetY + 2 * buttonSpacing + 1.0);
}

// Equal share of the width, after a gap on both sides of every button and one extra unit at either
// end. With a spacing of 2, a width of 110 and three buttons, 110 - 8 - 2 leaves 100, so each gets
// 33.3. The count must not be zero.
QRectF ActionBarView::buttonRect(int index, int count, QSizeF size) {
    const double width = (size.width() - buttonSpacing * (count + 1) - 2.0) / count;
    return QRectF(buttonSpacing + 1.0 + index * (width + buttonSpacing), buttonSpacing, width,
                  size.height() - 2 * buttonSpacing - 1.0);
}

std::vector<QRectF> ActionBarView::buttonRects(const std::vector<double>& needed, QSizeF size) {
    const int count = int(needed.size());
    std::vector<QRectF> rects;
    for (int i = 0; i < count; ++i)
        rects.push_back(buttonRect(i, count, size));
    // Leaves before the first rectangle is read and before the division by the count below.
    if (rects.empty())
        return rects;
    const double equal = rects.front().width();
    const double room = size.width() - buttonSpacing * (count + 1) - 2.0;
    double total = 0;
    for (const double width : needed)
        total += width;
    // Equal widths stay when every title fits in one, and also when the titles together exceed the
    // room, where some are cut anyway.
    if (std::all_of(needed.begin(), needed.end(), [&](double width) { return width <= equal; }) ||
        total > room)
        return rects;
    // Otherwise each button gets its needed width plus an equal part of the rest. For a room of
    // 100 and needs of 50, 20 and 15, the spare is 5 and the widths are 55, 25 and 20.
    const double spare = (room - total) / count;
    double x = buttonSpacing + 1.0;
    for (int i = 0; i < count; ++i) {
        // setX moves only the left edge and so changes the width; the width has to be set after
        // it.
        rects[std::size_t(i)].setX(x);
        rects[std::size_t(i)].setWidth(needed[std::size_t(i)] + spare);
        x += rects[std::size_t(i)].width() + buttonSpacing;
    }
    return rects;
}

QString ActionBarView::title(const ActionBarItem& item) {
    const QString name = QString::fromStdString(item.action->name());
    return item.hotkey ? QString::fromStdString(item.hotkey->description()) + " " + name : name;
}

std::vector<QRectF> ActionBarView::buttonRects() {
    const QFontMetricsF fontMetrics(style().font);
    std::vector<double> needed;
    // The advance rounded up plus one leaves slack, so a button of exactly this width doesn't cut
    // its title: 40.3 gives 42 between the insets.
    for (const auto& item : items())
        needed.push_back(std::ceil(fontMetrics.horizontalAdvance(title(item))) + 2 * buttonTextInsetX + 1.0);
    return buttonRects(needed, size());
}

// Gives -1 for a point in a gap or margin.
int ActionBarView::itemIndex(QPointF point) {
    const auto rects = buttonRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point))
            return int(i);
    }
    return -1;
}

QSize ActionBarView::sizeHint() const {
    auto* self = const_cast<ActionBarView*>(this);
    // isHidden() tells whether the bar itself is hidden, so a bar in a window not yet shown still
    // reports its full height.
    return QSize(QWidget::sizeHint().width(), isHidden() ? 0 : barHeight(self->style().metrics.lineHeight));
}

void ActionBarView::reloadConfiguration() {
    // Visibility is set first, since the height depends on isHidden().
    setVisible(m_sources.configuration->get(BehaviorConfiguration::showActionBar()));
    updateHeight();
    update();
}

void ActionBarView::updateHeight() {
    // The font is measured only inside the callback, which also reads the visibility as it is when
    // it runs.
    FontsReady::whenReady(this,
                          [this] { setFixedHeight(isHidden() ? 0 : barHeight(style().metrics.lineHeight)); });
}

void ActionBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& theme = m_sources.configuration->theme().actionBar();
    painter.fillRect(rect(), theme.background);
    const auto& list = items();
    const auto& metrics = style().metrics;
    const int count = int(list.size());
    const auto rects = buttonRects();
    for (int i = 0; i < count; ++i) {
        const auto& item = list[std::size_t(i)];
        const QRectF button = rects[std::size_t(i)];
        QColor fill = item.backgroundColor.value_or(theme.buttonBackground);
        if (i == m_activeItemIndex)
            fill = pressed(fill);
        // The first button's bottom left and, with several buttons, the last one's bottom right
        // take the outer radius. Both are limited to half the height so that the arcs fit.
        const double bottomLeft = i == 0 ? outerCornerRadius : buttonCornerRadius;
        const double bottomRight = i == count - 1 && count > 1 ? outerCornerRadius : buttonCornerRadius;
        painter.fillPath(roundedRect(button, buttonCornerRadius, buttonCornerRadius,
                                     std::min(bottomRight, button.height() / 2),
                                     std::min(bottomLeft, button.height() / 2)),
                         fill);

        // The hotkey in its colour, a blank, then the name; cut at the tail when it does not fit.
        const QString hotkey = item.hotkey ? QString::fromStdString(item.hotkey->description()) : QString();
        const QString text = title(item);
        const double available = button.width() - 2 * buttonTextInsetX;
        const QFontMetricsF fontMetrics(style().font);
        const QString shown = fontMetrics.elidedText(text, Qt::ElideRight, available);
        // Centres the capitals, not the whole line: in a button 20 high, a cap height of 10 puts
        // the baseline 15 below its top.
        const double baseline = button.y() + (button.height() - metrics.capHeight) / 2 + metrics.capHeight;
        painter.setFont(style().font);
        const QColor textColor = item.textColor.value_or(theme.buttonText);
        const QColor hotkeyColor = item.textColor.value_or(theme.buttonHotkey);
        const QPointF origin(button.x() + buttonTextInsetX, baseline);
        // The clip must end with this button, or the next one's fill would be cut by it.
        painter.save();
        painter.setClipRect(QRectF(button.x() + buttonTextInsetX, button.y(), available, button.height()));
        if (hotkey.isEmpty()) {
            painter.setPen(textColor);
            painter.drawText(origin, shown);
        } else if (shown.startsWith(hotkey + " ")) {
            painter.setPen(hotkeyColor);
            painter.drawText(origin, hotkey);
            painter.setPen(textColor);
            // The name starts after the width of hotkey and blank together; the blank itself is
            // skipped.
            painter.drawText(origin + QPointF(fontMetrics.horizontalAdvance(hotkey + " "), 0),
                             shown.mid(hotkey.size() + 1));
        } else {
            // The cut fell within the hotkey or right after it, so no part of the name is left to
            // colour.
            painter.setPen(hotkeyColor);
            painter.drawText(origin, shown);
        }
        painter.restore();
    }
}

void ActionBarView::mousePressEvent(QMouseEvent* event) {
    m_activeItemIndex = itemIndex(event->position());
    update();
}

void ActionBarView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressedIndex = m_activeItemIndex;
    // Cleared before any return, so the button loses its pressed look wherever the release
    // happens.
    m_activeItemIndex = -1;
    update();
    const int index = itemIndex(event->position());
    // Sliding off the button before release cancels the click. The test for a negative index also
    // covers a press and a release that both missed, where the indices are equal.
    if (index < 0 || index != pressedIndex)
        return;
    const auto action = items()[std::size_t(index)].action;
    // Without an active window, or a function that gives one, the click does nothing.
    if (const auto window = m_sources.activeWindow ? m_sources.activeWindow() : nullptr)
        window->run(action);
}

} // namespace tovra
