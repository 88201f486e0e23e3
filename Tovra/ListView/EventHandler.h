#pragma once

#include "Tovra/UI/InputEvent.h"

namespace tovra {

// An object that may consume input before a view handles it. Each operation answers true when it consumed
// the event; the defaults consume nothing.
class EventHandler {
public:
    virtual ~EventHandler() = default;

    virtual bool mouseDown(const InputEvent&) { return false; }
    virtual bool mouseUp(const InputEvent&) { return false; }
    virtual bool mouseDragged(const InputEvent&) { return false; }
    virtual bool rightMouseDown(const InputEvent&) { return false; }
    virtual bool rightMouseUp(const InputEvent&) { return false; }
    virtual bool rightMouseDragged(const InputEvent&) { return false; }
    virtual bool otherMouseDown(const InputEvent&) { return false; }
    virtual bool otherMouseUp(const InputEvent&) { return false; }
    virtual bool otherMouseDragged(const InputEvent&) { return false; }
    virtual bool mouseEntered(const InputEvent&) { return false; }
    virtual bool mouseMoved(const InputEvent&) { return false; }
    virtual bool mouseExited(const InputEvent&) { return false; }
    virtual bool keyDown(const InputEvent&) { return false; }
    virtual bool keyUp(const InputEvent&) { return false; }
    virtual bool flagsChanged(const InputEvent&) { return false; }
};

// Calls the handler's operation for the event's kind and gives its answer.
bool dispatch(EventHandler& handler, const InputEvent& event);

} // namespace tovra
