#pragma once

#include "TovraApi/UI/KeyPress.h"
#include "TovraApi/UI/MouseButton.h"

#include <QPointF>
#include <Qt>
#include <cstdint>
#include <optional>

class QEvent;
class QKeyEvent;

namespace tovra {

// The fifteen input events a view offers to its delegate. "other" buttons are every button but the left
// and the right one; "entered", "moved" and "exited" need mouse tracking on.
enum class InputEventKind : std::uint8_t {
    mouseDown,
    mouseUp,
    mouseDragged,
    rightMouseDown,
    rightMouseUp,
    rightMouseDragged,
    otherMouseDown,
    otherMouseUp,
    otherMouseDragged,
    mouseEntered,
    mouseMoved,
    mouseExited,
    keyDown,
    keyUp,
    // A modifier key went down or up; modifiers hold the state after the change.
    flagsChanged,
};

// One input event in the terms views and delegates share, made from a Qt event by InputEventAdapter.
struct InputEvent {
    InputEventKind kind = InputEventKind::mouseMoved;
    // In the receiving widget's coordinates; zero for key events and for mouseExited.
    QPointF position;
    QPointF globalPosition;
    // The button pressed or released; for the dragged events the button held (left before right before
    // the others). Absent for buttons beyond the fifth and for events without a button.
    std::optional<MouseButton> button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    // 1 for a single click, 2 for a double click and so on; a release carries the count of its press.
    // 0 for every other event.
    int clickCount = 0;
    // Filled for keyDown, keyUp and flagsChanged.
    KeyPress key;
    bool isAutoRepeat = false;
    // The Qt event's time stamp in milliseconds.
    std::uint64_t timestamp = 0;

    // Every kind up to mouseExited is a mouse event; the last three are key events.
    bool isMouseEvent() const;
    bool isKeyEvent() const;

    // A key event as keyDown (KeyPress and ShortcutOverride), keyUp, or flagsChanged for a modifier key.
    static InputEvent fromKey(const QKeyEvent& event);
};

// Turns the Qt events a widget receives into InputEvents. Keeps the state Qt does not give: the click
// count of each press and its release (Qt marks only the second press of a double click, and counts no
// further). One adapter per widget; main thread only.
class InputEventAdapter {
public:
    // Two presses of one button are one multi-click when they lie within the interval (ms) and the
    // distance (px, each axis); negative values take the platform's settings.
    explicit InputEventAdapter(int doubleClickInterval = -1, int doubleClickDistance = -1);

    // The input event for a Qt event, or nothing for an event that is none of the fifteen (including
    // ShortcutOverride: use InputEvent::fromKey where a view wants it). A double-click event is the
    // second press only when Qt did not send that press on its own as well.
    std::optional<InputEvent> translate(const QEvent& event);

private:
    int m_interval;
    int m_distance;
    std::optional<Qt::MouseButton> m_lastButton;
    QPointF m_lastPosition;
    std::uint64_t m_lastTime = 0;
    int m_lastCount = 0;
    // Buttons whose press was seen and whose release was not yet.
    Qt::MouseButtons m_pressed;
};

} // namespace tovra
