/*
 * Turns wheel movement into sideways scrolling of the path and paints the breadcrumb and status
 * bar chrome in theme colours. None of the three classes takes a theme colour while being
 * constructed, so reloadConfiguration has to run once before the colours show, and again after a
 * theme change. Each reads the theme anew through the shared configuration instead of keeping a
 * copy of the colour.
 */
#include "Tovra/Panes/BreadcrumbsScrollView.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace tovra {

BreadcrumbsScrollView::BreadcrumbsScrollView(std::shared_ptr<Configuration> configuration, QWidget* parent)
    : QScrollArea(parent), m_configuration(std::move(configuration)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // reloadConfiguration only changes the palette's Window colour; the viewport has to fill
    // itself for that colour to appear.
    viewport()->setAutoFillBackground(true);
}

void BreadcrumbsScrollView::reloadConfiguration() {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, m_configuration->theme().breadcrumbs().background);
    viewport()->setPalette(palette);
    viewport()->update();
}

void BreadcrumbsScrollView::wheelEvent(QWheelEvent* event) {
    // The path only scrolls sideways: a wheel turn without a horizontal share scrolls by its vertical one,
    // any other by its horizontal share alone (the area would otherwise take a mostly vertical swipe as a
    // vertical scroll and not move).
    const bool verticalOnly =
        event->angleDelta().x() == 0 && event->angleDelta().y() != 0 && event->pixelDelta().x() == 0;
    // An angle delta of (0, 120) becomes (120, 0), while (30, -120) becomes (30, 0).
    const auto sideways = [verticalOnly](QPoint delta) {
        return QPoint(verticalOnly ? delta.y() : delta.x(), 0);
    };
    QWheelEvent turned(event->position(), event->globalPosition(), sideways(event->pixelDelta()),
                       sideways(event->angleDelta()), event->buttons(), event->modifiers(), event->phase(),
                       event->inverted(), event->source(), event->pointingDevice());
    // The constructor takes no timestamp, so the time is carried over separately.
    turned.setTimestamp(event->timestamp());
    QScrollArea::wheelEvent(&turned);
    // The base class judged the copy; handing its verdict back lets Qt offer an unused turn to the
    // parent widget.
    event->setAccepted(turned.isAccepted());
}

BreadcrumbsSeparatorView::BreadcrumbsSeparatorView(std::shared_ptr<Configuration> configuration,
                                                   QWidget* parent)
    : SeparatorView(parent), m_configuration(std::move(configuration)) {}

void BreadcrumbsSeparatorView::reloadConfiguration() {
    setSeparatorColor(m_configuration->theme().base().separator);
}

StatusBarSeparatorView::StatusBarSeparatorView(std::shared_ptr<Configuration> configuration, QWidget* parent)
    : SeparatorView(parent), m_configuration(std::move(configuration)) {}

void StatusBarSeparatorView::reloadConfiguration() {
    setSeparatorColor(m_configuration->theme().statusBar().borderColor);
}

} // namespace tovra
