/*
 * Draws the bar in layers inside its padding and keeps a self-renewing timer for the travelling
 * stripes. Colour and size setters store a value and request a repaint, and paintEvent() reads the
 * fields. In indeterminate mode each tick advances m_shift; drawing turns it into polygons through
 * ProgressStripes::layout() and stores the wrapped shift back, so ticks and paints share that
 * field. Mouse events go through the input adapter, whose click count decides whether the delegate
 * is told.
 */
#include "Tovra/UI/GoodProgressBar.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Theme/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cmath>

namespace tovra {

namespace {

constexpr auto animationInterval =
    std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(1.0 / 15.0));

// NaN needs its own test, since it compares false with 0 and would pass through.
double notNegative(double value) {
    return std::isnan(value) || value < 0.0 ? 0.0 : value;
}

QRectF inset(const QRectF& rect, double by) {
    return rect.adjusted(by, by, -by, -by);
}

// An inset can turn a small rectangle inside out: height 4 inset by 3 leaves -2. Such a rectangle
// gives an empty path.
QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.width() > 0 && rect.height() > 0)
        path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

ProgressStripes ProgressStripes::layout(const QRectF& rect, double stripeWidth, double shift) {
    ProgressStripes stripes;
    stripes.shift = shift;
    const double h = rect.height();
    const double s = stripeWidth;
    // The negated comparisons turn away NaN as well as zero and negative sizes.
    if (!(h > 0) || !(s > 0) || !(rect.width() > 0))
        return stripes;
    // For a height and stripe width of 10, d is 10 * 0.5 / 0.866 = 5.77, span is 15.77 and period
    // is 15.77 + 4.23 * 1.1 = 20.42, which leaves a gap of 4.65 between bands.
    const double d = h * std::sin(M_PI / 2 - angle) / std::sin(angle);
    const double span = d + s;
    const double period = span + (s - d) * 1.1;
    stripes.run = d;
    stripes.span = span;
    stripes.period = period;
    // The period equals 2.1 * s - 0.1 * d, so a stripe no wider than d / 21 yields no bands.
    if (!(span > 0) || !(period > 0))
        return stripes;
    // Takes off one period at most: with a period of 20.42, a shift of 21 becomes 0.58 but 50
    // becomes 29.58.
    const double t = period <= shift ? shift - period : shift;
    stripes.shift = t;
    // A width of 100 with a span of 15.77 gives 7 bands.
    const auto count = static_cast<long>(std::ceil(rect.width() / span));
    stripes.bands.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) {
        // The shift is subtracted, so a growing shift moves the bands left.
        const double x = rect.left() - t + static_cast<double>(k) * period;
        stripes.bands.push_back(QPolygonF({QPointF(x, rect.bottom()), QPointF(x + d, rect.top()),
                                           QPointF(x + span, rect.top()), QPointF(x + s, rect.bottom())}));
    }
    return stripes;
}

GoodProgressBar::GoodProgressBar(QWidget* parent) : QWidget(parent) {}

GoodProgressBar::~GoodProgressBar() {
    m_animationTimer.cancel();
}

void GoodProgressBar::setBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void GoodProgressBar::setProgressColor(const QColor& color) {
    m_progressColor = color;
    update();
}

void GoodProgressBar::setItemProgressColor(const QColor& color) {
    m_itemProgressColor = color;
    update();
}

void GoodProgressBar::setBorderRadius(double value) {
    m_borderRadius = notNegative(value);
    update();
}

void GoodProgressBar::setBorderWidth(double value) {
    m_borderWidth = notNegative(value);
    update();
}

void GoodProgressBar::setProgressInset(double value) {
    m_progressInset = notNegative(value);
    update();
}

void GoodProgressBar::setPadding(double value) {
    m_padding = notNegative(value);
    update();
}

void GoodProgressBar::setProgress(double value) {
    // NaN is caught first because std::clamp would hand it back unchanged.
    m_progress = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    update();
}

void GoodProgressBar::setItemProgress(double value) {
    m_itemProgress = std::isnan(value) ? -1.0 : std::min(value, 1.0);
    update();
}

void GoodProgressBar::setIndeterminate(bool indeterminate) {
    m_isIndeterminate = indeterminate;
    if (!indeterminate)
        stopAnimation();
    update();
}

void GoodProgressBar::setShift(double shift) {
    m_shift = shift;
    update();
}

void GoodProgressBar::startAnimation() {
    // A call during a running animation changes neither its rhythm nor its shift.
    if (m_animationTimer.isValid())
        return;
    scheduleAnimationFrame();
}

void GoodProgressBar::stopAnimation() {
    if (!m_animationTimer.isValid())
        return;
    m_animationTimer.cancel();
    // The empty handle is what isAnimating() and the next startAnimation() go by; the cleared
    // shift lets the stripes start from their first position.
    m_animationTimer = {};
    m_shift = 0.0;
    update();
}

void GoodProgressBar::scheduleAnimationFrame() {
    // The destructor cancels a pending tick, so `this` is alive whenever the tick runs.
    m_animationTimer = platform::runAfter(animationInterval, [this] { drawNextAnimationFrame(); });
}

// Each tick orders the next one, so the chain runs until stopAnimation() cancels it. Fifteen steps
// of 0.75 move the stripes about 11 points a second.
void GoodProgressBar::drawNextAnimationFrame() {
    m_shift += animationStep;
    update();
    scheduleAnimationFrame();
}

void GoodProgressBar::reloadConfiguration() {
    applyTheme(config()->theme());
}

void GoodProgressBar::applyTheme(const Theme& theme) {
    m_borderColor = theme.asyncProgressBar().border;
    m_progressColor = theme.asyncProgressBar().progress;
    m_itemProgressColor = theme.asyncProgressBar().itemProgress;
    update();
}

// Showing the bar again does not restart the animation; the owner has to call startAnimation().
void GoodProgressBar::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (isHidden())
        stopAnimation();
}

// A double click tells the delegate once: its first release carries a count of 1, its second a
// count of 2.
void GoodProgressBar::mouseUp(int clickCount) {
    if (m_isEnabled && clickCount == 1 && m_delegate)
        m_delegate->progressBarClicked(*this);
}

// The translated press is not used here, but the adapter must see it to give the release its click
// count.
void GoodProgressBar::mousePressEvent(QMouseEvent* event) {
    m_input.translate(*event);
    event->accept();
}

void GoodProgressBar::mouseDoubleClickEvent(QMouseEvent* event) {
    m_input.translate(*event);
    event->accept();
}

void GoodProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const auto input = m_input.translate(*event);
    if (input && input->kind == InputEventKind::mouseUp)
        mouseUp(input->clickCount);
}

// The clip is set in widget coordinates before the origin moves to the padded corner; the draw
// methods then work from (0, 0). The border comes last and so lies over both fills.
void GoodProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double p = m_padding;
    const QRectF r(0, 0, width() - 2 * p, height() - 2 * p);
    painter.setClipRect(QRectF(p, p, r.width(), r.height()));
    painter.translate(p, p);
    drawProgress(painter, r);
    drawItemProgress(painter, r);
    drawBorder(painter, r);
}

void GoodProgressBar::drawProgress(QPainter& painter, const QRectF& r) {
    painter.save();
    if (!m_isIndeterminate) {
        // The whole rounded shape is filled and the clip cuts it, which keeps the left corners
        // round and the leading edge straight. The clip measures the full width: at 200 wide,
        // progress 0.5 and the default inset of 3, the fill shows from 3 to 100.
        painter.setClipRect(QRectF(0, 0, r.width() * m_progress, r.height()), Qt::IntersectClip);
        painter.fillPath(roundedRect(inset(r, m_progressInset + 1.0 + m_borderWidth), m_borderRadius),
                         m_progressColor);
    } else {
        painter.setClipPath(roundedRect(inset(r, 1.0), m_borderRadius), Qt::IntersectClip);
        const ProgressStripes stripes = ProgressStripes::layout(r, r.height(), m_shift);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_progressColor);
        for (const QPolygonF& band : stripes.bands)
            painter.drawPolygon(band);
        // Without storing the wrapped shift, the next ticks would add to an ever larger offset.
        m_shift = stripes.shift;
    }
    painter.restore();
}

void GoodProgressBar::drawItemProgress(QPainter& painter, const QRectF& r) {
    if (m_itemProgress < 0)
        return;
    painter.save();
    painter.setClipPath(roundedRect(inset(r, m_progressInset + 1.0 + m_borderWidth), m_borderRadius),
                        Qt::IntersectClip);
    // The rectangle starts at half height and reaches below the bar; the clip cuts off the excess.
    painter.fillRect(QRectF(0, r.height() * 0.5, r.width() * m_itemProgress, r.height()),
                     m_itemProgressColor);
    painter.restore();
}

void GoodProgressBar::drawBorder(QPainter& painter, const QRectF& r) {
    if (!(m_borderWidth > 0))
        return;
    painter.save();
    painter.setPen(QPen(m_borderColor, m_borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(inset(r, 1.0), m_borderRadius));
    painter.restore();
}

} // namespace tovra
