/*
 * Routes an input event to the one handler operation that matches its kind and passes back whether
 * the event was consumed. It keeps no state and tries no second operation when the first declines.
 */
#include "Tovra/ListView/EventHandler.h"

namespace tovra {

bool dispatch(EventHandler& handler, const InputEvent& event) {
    switch (event.kind) {
    case InputEventKind::mouseDown:
        return handler.mouseDown(event);
    case InputEventKind::mouseUp:
        return handler.mouseUp(event);
    case InputEventKind::mouseDragged:
        return handler.mouseDragged(event);
    case InputEventKind::rightMouseDown:
        return handler.rightMouseDown(event);
    case InputEventKind::rightMouseUp:
        return handler.rightMouseUp(event);
    case InputEventKind::rightMouseDragged:
        return handler.rightMouseDragged(event);
    case InputEventKind::otherMouseDown:
        return handler.otherMouseDown(event);
    case InputEventKind::otherMouseUp:
        return handler.otherMouseUp(event);
    case InputEventKind::otherMouseDragged:
        return handler.otherMouseDragged(event);
    case InputEventKind::mouseEntered:
        return handler.mouseEntered(event);
    case InputEventKind::mouseMoved:
        return handler.mouseMoved(event);
    case InputEventKind::mouseExited:
        return handler.mouseExited(event);
    case InputEventKind::keyDown:
        return handler.keyDown(event);
    case InputEventKind::keyUp:
        return handler.keyUp(event);
    case InputEventKind::flagsChanged:
        return handler.flagsChanged(event);
    }
    // Reached only when kind holds a value outside the cases above; the event then counts as not
    // consumed. As the switch has no default label, compilers that check enum switches can report
    // a kind added without a case.
    return false;
}

} // namespace tovra
