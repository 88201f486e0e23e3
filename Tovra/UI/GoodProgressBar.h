#pragma once

#include "Platform/Dispatch/MainTimers.h"
#include "Tovra/UI/InputEvent.h"
#include "TovraApi/Configuration/ConfigurationListener.h"

#include <QColor>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

namespace tovra {

class GoodProgressBar;
class Theme;

// Told when a progress bar is clicked once.
class GoodProgressBarDelegate {
public:
    virtual ~GoodProgressBarDelegate() = default;
    virtual void progressBarClicked(GoodProgressBar& bar) = 0;
};

// The slanted bands of an indeterminate bar over a rectangle, for a stripe width and a shift.
struct ProgressStripes {
    // The slant of every band: 60°.
    static constexpr double angle = 1.0471975511965976;

    double run = 0;    // horizontal run of a slanted edge: height / √3
    double span = 0;   // run + stripe width
    double period = 0; // distance from one band to the next
    double shift = 0;  // the shift wrapped by at most one period: what the bar keeps
    std::vector<QPolygonF> bands;

    // No bands (and the shift unchanged) when the rectangle has no height or width or the stripe width is
    // not positive.
    static ProgressStripes layout(const QRectF& rect, double stripeWidth, double shift);
};

// A thin rounded progress bar: the overall progress, optionally a current item's progress in the lower half,
// or, when the amount of work is unknown, slanted stripes that travel left while the animation runs.
//
// Values are brought into range by the setters. The animation ticks every 1/15 s on platform::runAfter
// (so tests move a fake clock); it stops when the bar is hidden or leaves the indeterminate mode.
class GoodProgressBar : public QWidget, public ConfigurationListener {
public:
    static constexpr double animationStep = 0.75;

    explicit GoodProgressBar(QWidget* parent = nullptr);
    ~GoodProgressBar() override;

    const std::shared_ptr<GoodProgressBarDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<GoodProgressBarDelegate> delegate) { m_delegate = std::move(delegate); }
    // Clicks reach the delegate only while enabled (independent of QWidget's enabled state).
    bool isClickEnabled() const { return m_isEnabled; }
    void setClickEnabled(bool enabled) { m_isEnabled = enabled; }

    const QColor& borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    const QColor& progressColor() const { return m_progressColor; }
    void setProgressColor(const QColor& color);
    const QColor& itemProgressColor() const { return m_itemProgressColor; }
    void setItemProgressColor(const QColor& color);

    // Negative (or NaN) values are stored as 0.
    double borderRadius() const { return m_borderRadius; }
    void setBorderRadius(double value);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double value);
    double progressInset() const { return m_progressInset; }
    void setProgressInset(double value);
    double padding() const { return m_padding; }
    void setPadding(double value);

    // Kept within 0 … 1; NaN is stored as 0.
    double progress() const { return m_progress; }
    void setProgress(double value);
    // At most 1; a negative value hides the item progress (NaN is stored as −1).
    double itemProgress() const { return m_itemProgress; }
    void setItemProgress(double value);

    bool isIndeterminate() const { return m_isIndeterminate; }
    // Leaving the indeterminate mode stops the animation; entering it does not start one.
    void setIndeterminate(bool indeterminate);

    // The stripes' offset in points; drawing wraps it by one period.
    double shift() const { return m_shift; }
    void setShift(double shift);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_animationTimer.isValid(); }

    // The theme's progress-bar colours.
    void reloadConfiguration() override;
    void applyTheme(const Theme& theme);

    void setVisible(bool visible) override;

    // A mouse button went up after `clickCount` clicks: only a single click reaches the delegate.
    void mouseUp(int clickCount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Each takes the bar's rectangle inside the padding, at the origin.
    virtual void drawProgress(QPainter& painter, const QRectF& rect);
    virtual void drawItemProgress(QPainter& painter, const QRectF& rect);
    virtual void drawBorder(QPainter& painter, const QRectF& rect);

private:
    void drawNextAnimationFrame();
    void scheduleAnimationFrame();

    platform::TimerHandle m_animationTimer;
    double m_shift = 0.0;
    std::shared_ptr<GoodProgressBarDelegate> m_delegate;
    bool m_isEnabled = true;
    QColor m_borderColor = Qt::black;
    QColor m_progressColor = Qt::black;
    QColor m_itemProgressColor = Qt::red;
    double m_borderRadius = 3.0;
    double m_borderWidth = 1.0;
    double m_progressInset = 1.0;
    double m_padding = 0.0;
    double m_progress = 0.0;
    double m_itemProgress = -1.0;
    bool m_isIndeterminate = false;
    InputEventAdapter m_input;
};

} // namespace tovra
