/*
 * flash() asks make() for a highlighter, records it in the shared registry and starts a chain of
 * timers; each timer paints one frame with updateAnimationState() and starts the next until that
 * answers false. Through the registry a later request for the same field finds the running flash.
 * The last painted frame lies near state 1, so the field keeps the start colour afterwards.
 */
#include "Tovra/Panes/TextFieldHighlighter.h"

#include <QPalette>
#include <algorithm>
#include <chrono>

namespace tovra {

namespace {

constexpr auto frameInterval = std::chrono::milliseconds(20);

// Drops the registry's reference only; the timer's own keeps the highlighter alive until its frame
// has returned.
void unregister(const TextFieldHighlighter* highlighter) {
    std::erase_if(TextFieldHighlighter::registry(), [&](const TextFieldHighlighter::Entry& entry) {
        return entry.highlighter.get() == highlighter;
    });
}

} // namespace

TextFieldHighlighter::TextFieldHighlighter(QWidget* field, const QColor& start, const QColor& end)
    : m_field(field) {
    const QColor a = start.toRgb();
    const QColor b = end.toRgb();
    m_start[0] = a.redF();
    m_start[1] = a.greenF();
    m_start[2] = a.blueF();
    m_end[0] = b.redF();
    m_end[1] = b.greenF();
    m_end[2] = b.blueF();
}

std::vector<TextFieldHighlighter::Entry>& TextFieldHighlighter::registry() {
    static auto* entries = new std::vector<Entry>; // main thread only, for the life of the process
    return *entries;
}

std::shared_ptr<TextFieldHighlighter> TextFieldHighlighter::registered(const QWidget* field) {
    for (const Entry& entry : registry()) {
        // The entry of a destroyed field holds null and would otherwise match a null argument.
        if (entry.field && entry.field == field)
            return entry.highlighter;
    }
    return nullptr;
}

std::shared_ptr<TextFieldHighlighter> TextFieldHighlighter::make(QWidget* field, const QColor& start,
                                                                 const QColor& end) {
    if (const auto running = registered(field)) {
        // colorAt() is symmetric about 0.5, so the colour does not jump: 0.8 becomes 0.2, both
        // with t ≈ 0.57. After the last painted frame 1.05 becomes −0.05, which the clamp there
        // turns into the start colour.
        if (running->m_state > 0.5)
            running->m_state = 1.0 - running->m_state;
        return nullptr;
    }
    return std::shared_ptr<TextFieldHighlighter>(new TextFieldHighlighter(field, start, end));
}

void TextFieldHighlighter::flash(QWidget* field, const QColor& start, const QColor& end) {
    if (!field)
        return;
    auto highlighter = make(field, start, end);
    if (!highlighter)
        return;
    // Entries of fields that were destroyed while flashing go with the next registration.
    std::erase_if(registry(), [](const Entry& entry) { return !entry.field; });
    registry().push_back(Entry{field, highlighter});
    scheduleFrame(std::move(highlighter));
}

void TextFieldHighlighter::scheduleFrame(std::shared_ptr<TextFieldHighlighter> highlighter) {
    // The timer holds the highlighter, as the registry does, until its last frame.
    platform::runAfter(frameInterval, [highlighter = std::move(highlighter)]() mutable {
        if (highlighter->updateAnimationState())
            scheduleFrame(std::move(highlighter));
    });
}

bool TextFieldHighlighter::updateAnimationState() {
    // The steps reach about 1.0, which is still painted, then about 1.05, which ends the flash; a
    // limit between the two is not upset by rounding in the sum.
    if (m_state >= endState || !m_field) {
        unregister(this);
        return false;
    }
    const QColor color = colorAt(m_state);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    m_field->setPalette(palette);
    m_state += stateStep;
    return true;
}

QColor TextFieldHighlighter::colorAt(double state) const {
    double t;
    if (state >= 0.35 && state < 0.65) {
        t = 1.0;
    } else {
        const double m = state > 0.5 ? 1.0 - state : state;
        // m is the distance to the nearer end of the flash: state 0.07 or 0.93 gives t = 0.2.
        t = std::clamp(m * 100.0 / 35.0, 0.0, 1.0);
    }
    double rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = t == 1.0 ? m_end[i] : m_start[i] + t * (m_end[i] - m_start[i]);
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                            static_cast<float>(rgb[2]), 1.0f);
}

} // namespace tovra
