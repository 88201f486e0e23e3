#pragma once

#include "Platform/Dispatch/MainTimers.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace tovra {

// Flashes a field's background: in about 0.4 s it fades from a start colour to an end colour, holds it and
// fades back, one frame every 0.02 s (on platform::runAfter). A second request for a field that is still
// flashing starts nothing: it turns the running flash back towards its peak. The colour goes into the
// field's palette (Base and Window). Main thread only.
class TextFieldHighlighter {
public:
    static constexpr double stateStep = 0.05;
    static constexpr double endState = 1.04;

    // Flashes the field from start to end and back (alpha is not kept): registers a new highlighter and runs
    // its frames, or reverses the one that runs for the field.
    static void flash(QWidget* field, const QColor& start, const QColor& end);

    // A new highlighter at state 0; none when one runs for the field, whose state s then becomes 1 − s when
    // s > 0.5. The caller registers and drives a new one (as flash() does).
    static std::shared_ptr<TextFieldHighlighter> make(QWidget* field, const QColor& start, const QColor& end);

    struct Entry {
        QPointer<QWidget> field;
        std::shared_ptr<TextFieldHighlighter> highlighter;
    };
    // The running highlighters, at most one per field.
    static std::vector<Entry>& registry();
    static std::shared_ptr<TextFieldHighlighter> registered(const QWidget* field);

    // One frame: below the end state paints the colour of the state and moves it on by 0.05; otherwise (or
    // when the field is gone) ends: the highlighter leaves the registry. Answers whether to go on.
    bool updateAnimationState();

    // The start colour at 0 and 1, the end colour from 0.35 up to 0.65, linear in between; opaque.
    QColor colorAt(double state) const;

    double state() const { return m_state; }
    void setState(double state) { m_state = state; }

private:
    TextFieldHighlighter(QWidget* field, const QColor& start, const QColor& end);
    static void scheduleFrame(std::shared_ptr<TextFieldHighlighter> highlighter);

    QPointer<QWidget> m_field;
    double m_start[3];
    double m_end[3];
    double m_state = 0.0;
};

} // namespace tovra
