#pragma once

#include "TambEditor/Views/DiagnosticWindow.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace tamb {

class TambTextView;

// The ruler in the text view's left margin: per visible line a lettered square for the line's most severe
// message; hovering shows the line's messages as a tool tip, a click beside a line with messages opens them
// in a DiagnosticWindow.
class TambLineRulerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rulerWidth = 32;

    explicit TambLineRulerView(TambTextView* textView);

    // The messages over range in order of first appearance, each once; `seen` spans several calls.
    static std::vector<Stamp> collectStamps(const TambTextView& view, TextRange range,
                                            std::vector<Stamp>& seen);
    // Per visible line with a mark: the line's first unit and its letter.
    std::vector<std::pair<qsizetype, QString>> visibleMarks() const;
    // The messages of the line beside ruler y, none beside an empty line or past the text.
    std::vector<Stamp> stampsAt(int y) const;
    // The tool tip beside ruler y (HTML): each message's title and description; empty without messages.
    QString toolTipAt(int y) const;

    DiagnosticWindow* messagesWindow() const { return window; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    template <typename Visit> void forEachVisibleMark(Visit&& visit) const;

    TambTextView* textView;
    QPointer<DiagnosticWindow> window;
};

} // namespace tamb
