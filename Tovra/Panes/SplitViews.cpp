/*
 * Paints splitter dividers in the theme's separator colour. QSplitter calls createHandle for each
 * widget it takes in, and the handle made there asks its splitter for the colour at every paint,
 * so a theme switch needs only a repaint. The terminal splitter's handle also picks its cursor as
 * the mouse enters or moves.
 */
#include "Tovra/Panes/SplitViews.h"

#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Theme/Theme.h"

#include <QEvent>
#include <QPainter>

namespace tovra {

namespace {

class SeparatorHandle : public QSplitterHandle {
public:
    SeparatorHandle(Qt::Orientation orientation, Internal::SeparatorSplitter* parent)
        : QSplitterHandle(orientation, parent), m_splitter(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_splitter->dividerColor());
    }

private:
    // Not owned: the splitter is the handle's Qt parent.
    Internal::SeparatorSplitter* m_splitter;
};

// Shows the arrow instead of the resize cursor while the terminal area has no height.
class TerminalHandle final : public SeparatorHandle {
public:
    explicit TerminalHandle(TerminalSplitView* parent)
        : SeparatorHandle(Qt::Vertical, parent), m_view(parent) {
        // Without tracking, move events come only while a button is held, and the cursor would not
        // be chosen anew on a plain hover.
        setMouseTracking(true);
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverMove:
        case QEvent::MouseMove:
            setCursor(m_view->isTerminalCollapsed() ? Qt::ArrowCursor : Qt::SplitVCursor);
            break;
        default:
            break;
        }
        // The base class must still get the event, as dragging and painting depend on it.
        return SeparatorHandle::event(event);
    }

private:
    TerminalSplitView* m_view;
};

} // namespace

Internal::SeparatorSplitter::SeparatorSplitter(Qt::Orientation orientation,
                                               std::shared_ptr<const Configuration> configuration,
                                               QWidget* parent)
    : QSplitter(orientation, parent), m_configuration(std::move(configuration)) {
    setHandleWidth(1);
}

QColor Internal::SeparatorSplitter::dividerColor() const {
    return m_configuration->theme().base().separator;
}

void Internal::SeparatorSplitter::reloadConfiguration() {
    // QSplitter keeps one handle per widget, so count() bounds the handles too; the one at index 0
    // is always hidden.
    for (int index = 0; index < count(); ++index)
        handle(index)->update();
    update();
}

QSplitterHandle* Internal::SeparatorSplitter::createHandle() {
    return new SeparatorHandle(orientation(), this);
}

bool TerminalSplitView::isTerminalCollapsed() const {
    // A missing second widget counts as collapsed, and this test comes first because widget(1)
    // would be null. value(1) gives 0 when the list has no such entry.
    return count() < 2 || widget(1)->height() == 0 || sizes().value(1) == 0;
}

QSplitterHandle* TerminalSplitView::createHandle() {
    return new TerminalHandle(this);
}

} // namespace tovra
