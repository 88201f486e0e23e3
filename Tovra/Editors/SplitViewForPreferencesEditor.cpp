/*
 * Implements a two-sided splitter whose divider snaps to the middle while dragged. A mouse move on
 * the custom handle becomes a proposed position, dragDivider passes it through snapDivider, and
 * the result goes to QSplitter's moveSplitter. The pinned state is recorded anew on each drag
 * step.
 */
#include "Tovra/Editors/SplitViewForPreferencesEditor.h"

#include <QMouseEvent>
#include <QSplitterHandle>
#include <cmath>

namespace tovra {

namespace {

// Drags its divider through the split view's snapping instead of QSplitter's own move.
class PreferencesSplitterHandle final : public QSplitterHandle {
public:
    PreferencesSplitterHandle(Qt::Orientation orientation, SplitViewForPreferencesEditor* parent)
        : QSplitterHandle(orientation, parent), m_split(parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Where inside the handle the press landed is kept, so that the divider doesn't jump to
        // the cursor on the first move.
        if (event->button() == Qt::LeftButton)
            m_grabOffset = int(event->position().x());
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // QSplitter keeps a hidden handle at index 0, so index 1 is the divider between the two
        // sides; other moves take the default path.
        if (!(event->buttons() & Qt::LeftButton) || m_split->indexOf(this) != 1) {
            QSplitterHandle::mouseMoveEvent(event);
            return;
        }
        const int proposed =
            int(m_split->mapFromGlobal(event->globalPosition().toPoint()).x()) - m_grabOffset;
        m_split->dragDivider(proposed);
    }

private:
    SplitViewForPreferencesEditor* m_split;
    int m_grabOffset = 0;
};

} // namespace

DividerSnap snapDivider(double width, double proposed) {
    // With a width of 800 the middle is 400: a proposed 371 is 29 away and snaps, while 370 is
    // exactly 30 away and stays.
    const double middle = width * 0.5;
    if (std::abs(middle - proposed) < 30.0)
        return {middle, true};
    return {proposed, false};
}

SplitViewForPreferencesEditor::SplitViewForPreferencesEditor(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent) {}

void SplitViewForPreferencesEditor::dragDivider(int proposed) {
    const auto snap = snapDivider(width(), proposed);
    m_pinned = snap.pinned;
    moveSplitter(int(std::lround(snap.position)), 1);
}

QSplitterHandle* SplitViewForPreferencesEditor::createHandle() {
    return new PreferencesSplitterHandle(orientation(), this);
}

} // namespace tovra
