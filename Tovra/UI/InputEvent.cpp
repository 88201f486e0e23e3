/*
 * Translates Qt events into InputEvents and counts clicks on the way. translate() fills mouse
 * results through mouseEvent() and passes key events to InputEvent::fromKey(), which needs no
 * adapter state. A press records its button, place, time and count; the next press is compared
 * with that record and the release takes its count from it, so an adapter has to see presses as
 * well as releases. Held buttons are tracked separately, to recognise a second report of the same
 * press.
 */
#include "Tovra/UI/InputEvent.h"

#include "TovraApi/UI/EventAdditions.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <cmath>

namespace tovra {

namespace {

// The modifier a modifier key stands for: none for keys that are no modifier, NoModifier for modifier
// keys Qt keeps no flag for (caps lock, hyper).
std::optional<Qt::KeyboardModifier> modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_AltGr:
    case Qt::Key_Mode_switch:
        return Qt::GroupSwitchModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return Qt::NoModifier;
    default:
        return std::nullopt;
    }
}

InputEventKind downKind(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        return InputEventKind::mouseDown;
    return button == Qt::RightButton ? InputEventKind::rightMouseDown : InputEventKind::otherMouseDown;
}

InputEventKind upKind(Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        return InputEventKind::mouseUp;
    return button == Qt::RightButton ? InputEventKind::rightMouseUp : InputEventKind::otherMouseUp;
}

// Leaves clickCount at 0; the press and release cases fill it in afterwards.
InputEvent mouseEvent(InputEventKind kind, const QMouseEvent& event) {
    InputEvent result;
    result.kind = kind;
    result.position = event.position();
    result.globalPosition = event.globalPosition();
    result.button = EventAdditions::mouseButton(event);
    result.buttons = event.buttons();
    result.modifiers = event.modifiers();
    result.timestamp = event.timestamp();
    return result;
}

// The button a move with buttons held drags: left, then right, then the lowest other one.
Qt::MouseButton draggingButton(Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton)
        return Qt::LeftButton;
    if (buttons & Qt::RightButton)
        return Qt::RightButton;
    // Button flags are single bits, so doubling visits them in rising order: with 8 and 16 held, 8
    // is returned.
    for (unsigned bit = Qt::MiddleButton; bit <= Qt::MaxMouseButton; bit <<= 1)
        if (buttons & Qt::MouseButton(bit))
            return Qt::MouseButton(bit);
    return Qt::NoButton;
}

} // namespace

bool InputEvent::isMouseEvent() const {
    // Both range tests rest on the order of the enumerators: a new kind must be placed on the
    // proper side of mouseExited and keyDown.
    return kind <= InputEventKind::mouseExited;
}

bool InputEvent::isKeyEvent() const {
    return kind >= InputEventKind::keyDown;
}

InputEvent InputEvent::fromKey(const QKeyEvent& event) {
    InputEvent result;
    result.key = KeyPress::from(event);
    result.isAutoRepeat = event.isAutoRepeat();
    result.timestamp = event.timestamp();
    result.modifiers = event.modifiers();
    const bool released = event.type() == QEvent::KeyRelease;
    if (const auto modifier = modifierOfKey(event.key())) {
        // The event may carry the state from before the change; the key itself says what changed.
        result.kind = InputEventKind::flagsChanged;
        // Pressing Shift while Control is held gives both flags even if the event lists only
        // Control; releasing Shift clears its flag and leaves Control. For caps lock and the like
        // the event's modifiers stay as they are.
        if (*modifier != Qt::NoModifier)
            result.modifiers.setFlag(*modifier, !released);
        return result;
    }
    result.kind = released ? InputEventKind::keyUp : InputEventKind::keyDown;
    return result;
}

// The platform's settings are read once, here, so an adapter keeps its limits when they change
// later.
InputEventAdapter::InputEventAdapter(int doubleClickInterval, int doubleClickDistance)
    : m_interval(doubleClickInterval), m_distance(doubleClickDistance) {
    // Style hints need a QGuiApplication; with a plain QCoreApplication or none at all, 400 ms and
    // 5 px stand in.
    const QStyleHints* hints = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                   ? QGuiApplication::styleHints()
                                   : nullptr;
    if (m_interval < 0)
        m_interval = hints ? hints->mouseDoubleClickInterval() : 400;
    if (m_distance < 0)
        m_distance = hints ? hints->mouseDoubleClickDistance() : 5;
}

std::optional<InputEvent> InputEventAdapter::translate(const QEvent& event) {
    switch (event.type()) {
    // A press reported just before has put its button into m_pressed, so the double click yields
    // nothing and the count does not rise twice. If the button is not held there, this event
    // counts as the press itself.
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        // Qt 6 sends the press and then the double click for one press; older ways replace the press.
        if (m_pressed.testFlag(mouse.button()))
            return std::nullopt;
        [[fallthrough]];
    }
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const Qt::MouseButton button = mouse.button();
        const QPointF position = mouse.globalPosition();
        // Compares with the latest press, not the first of the series. At an interval of 400,
        // presses at 1000, 1300 and 1600 count 1, 2, 3, and one at 2000 starts again at 1 because
        // the time limit is exclusive; the distance limit is inclusive. The first press finds no
        // last button and counts 1. The order test keeps the unsigned subtraction from wrapping.
        const bool repeats = m_lastButton == button && mouse.timestamp() >= m_lastTime &&
                             mouse.timestamp() - m_lastTime < std::uint64_t(m_interval) &&
                             std::abs(position.x() - m_lastPosition.x()) <= m_distance &&
                             std::abs(position.y() - m_lastPosition.y()) <= m_distance;
        m_lastCount = repeats ? m_lastCount + 1 : 1;
        // Recorded for every press, so one with another button ends the series.
        m_lastButton = button;
        m_lastPosition = position;
        m_lastTime = mouse.timestamp();
        m_pressed |= button;
        InputEvent result = mouseEvent(downKind(button), mouse);
        result.clickCount = m_lastCount;
        return result;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        m_pressed &= ~Qt::MouseButtons(mouse.button());
        InputEvent result = mouseEvent(upKind(mouse.button()), mouse);
        // Only the last pressed button has a known count: after a left double click held down
        // while the right button is pressed, the left release reports 1.
        result.clickCount = m_lastButton == mouse.button() ? m_lastCount : 1;
        return result;
    }
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const Qt::MouseButton button = draggingButton(mouse.buttons());
        InputEventKind kind = InputEventKind::otherMouseDragged;
        if (button == Qt::NoButton)
            kind = InputEventKind::mouseMoved;
        else if (button == Qt::LeftButton)
            kind = InputEventKind::mouseDragged;
        else if (button == Qt::RightButton)
            kind = InputEventKind::rightMouseDragged;
        InputEvent result = mouseEvent(kind, mouse);
        // A move event names no button of its own, so the one taken from the held buttons replaces
        // what mouseEvent() stored.
        result.button = button == Qt::NoButton ? std::nullopt : EventAdditions::mouseButton(button);
        return result;
    }
    case QEvent::Enter: {
        const auto& enter = static_cast<const QEnterEvent&>(event);
        InputEvent result;
        result.kind = InputEventKind::mouseEntered;
        result.position = enter.position();
        result.globalPosition = enter.globalPosition();
        result.buttons = enter.buttons();
        result.modifiers = enter.modifiers();
        result.timestamp = enter.timestamp();
        return result;
    }
    // A leave event is a plain QEvent without position, buttons or time, so those fields keep
    // their defaults, the timestamp 0 included.
    case QEvent::Leave: {
        InputEvent result;
        result.kind = InputEventKind::mouseExited;
        return result;
    }
    // Keys leave the click record alone, so a key struck between two presses does not break a
    // double click.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return InputEvent::fromKey(static_cast<const QKeyEvent&>(event));
    default:
        return std::nullopt;
    }
}

} // namespace tovra
