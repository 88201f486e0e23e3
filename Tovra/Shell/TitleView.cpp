/*
 * Sizes and paints the title strip and turns a double click on it into maximise or restore. The
 * height follows from the client-drawn flag and the window's frame, and is applied only while the
 * window context is alive. Setting the context, setting the flag and reloading the configuration
 * each work it out again; painting reads the theme afresh and takes font and metrics from the
 * cached or overridden style.
 */
#include "Tovra/Shell/TitleView.h"

#include "Tovra/Config/FontConfiguration.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/ColorLevels.h"
#include "TovraApi/Theme/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tovra {

TitleView::TitleView(std::shared_ptr<Configuration> configuration, QWidget* parent)
    : QWidget(parent), m_configuration(configuration), m_style(configuration, [configuration] {
          const QFont font = displayFont(configuration->get(FontConfiguration::title()));
          return Style{font, FontMetricsValue::of(font)};
      }) {
    // The strip takes no space until updateHeight finds a live window context.
    setFixedHeight(0);
}

TitleView::~TitleView() = default;

void TitleView::setWindowContext(std::weak_ptr<WindowContext> context) {
    m_windowContext = std::move(context);
    updateHeight();
}

void TitleView::setClientDrawnTitleBar(bool clientDrawn) {
    m_clientDrawn = clientDrawn;
    updateHeight();
}

const TitleView::Style& TitleView::style() const {
    return m_style.get();
}

void TitleView::setStyleOverride(std::optional<Style> style) {
    m_style.setOverride(std::move(style));
    update();
}

int TitleView::titleBarHeight(bool clientDrawn, int frameHeight, int contentHeight) {
    if (!clientDrawn)
        return 0;
    // A frame of 830 around a content of 800 gives 30; equal heights give 0, which is raised to
    // 24.
    return std::max(frameHeight - contentHeight, minimumHeight);
}

std::optional<int> TitleView::preferredHeight() const {
    if (m_windowContext.expired())
        return std::nullopt;
    const QWidget* frame = window();
    return titleBarHeight(m_clientDrawn, frame->frameGeometry().height(), frame->geometry().height());
}

void TitleView::updateHeight() {
    if (const auto height = preferredHeight())
        setFixedHeight(*height);
}

QString TitleView::title() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tovra") : name;
}

void TitleView::reloadConfiguration() {
    updateHeight();
    update();
}

void TitleView::paintEvent(QPaintEvent*) {
    const Theme::TitleBar& colors = m_configuration->theme().titleBar();
    const Style& s = style();
    const double W = width();
    const double H = height();
    QPainter painter(this);
    painter.fillRect(rect(),
                     isActiveWindow() ? colors.background : shadowWithLevel(colors.background, 0.075));
    painter.setPen(QPen(colors.separator, 1.0));
    painter.drawLine(QPointF(0, H - 0.5), QPointF(W, H - 0.5));
    const QString text = title();
    const double textWidth = QFontMetricsF(s.font).horizontalAdvance(text);
    painter.setFont(s.font);
    painter.setPen(colors.text);
    const double cap = s.metrics.capHeight;
    // The point is the text's baseline. With H 24 and cap 10 it lies at 17, so capitals reach from
    // 7 to 17 with 7 free on both sides.
    painter.drawText(QPointF((W - textWidth) * 0.5, cap + (H - cap) * 0.5), text);
}

void TitleView::mouseEvent(QMouseEvent* event) {
    // Clicks stop here: views behind the strip never see them.
    event->accept();
    // The adapter is given presses, double clicks and releases alike, before the filter below
    // drops what is not the second press.
    const auto input = m_input.translate(*event);
    if (!input || input->kind != InputEventKind::mouseDown || input->clickCount != 2)
        return;
    QWidget* frame = window();
    if (frame->isMaximized())
        frame->showNormal();
    else
        frame->showMaximized();
}

void TitleView::mousePressEvent(QMouseEvent* event) {
    mouseEvent(event);
}

// Qt sends the second press of a double click as this event instead of a press, so without it the
// strip would miss the click that maximises.
void TitleView::mouseDoubleClickEvent(QMouseEvent* event) {
    mouseEvent(event);
}

void TitleView::mouseReleaseEvent(QMouseEvent* event) {
    mouseEvent(event);
}

} // namespace tovra
