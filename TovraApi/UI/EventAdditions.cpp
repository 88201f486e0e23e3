/*
 * Tells which modifiers an input event carries and which mouse button caused it, in the program's
 * own types. The modifier tests all go through one helper that converts Qt's flags with
 * ModifierFlags::fromQt, so the mapping of keys is left to that function.
 */
#include "TovraApi/UI/EventAdditions.h"

#include "TovraApi/UI/ModifierFlags.h"

namespace tovra {

namespace EventAdditions {

namespace {

bool has(const QInputEvent& event, const ModifierFlags& flag) {
    return ModifierFlags::fromQt(event.modifiers()).contains(flag);
}

} // namespace

bool hasCommand(const QInputEvent& event) {
    return has(event, ModifierFlags::command);
}
bool hasShift(const QInputEvent& event) {
    return has(event, ModifierFlags::shift);
}
bool hasOption(const QInputEvent& event) {
    return has(event, ModifierFlags::option);
}
bool hasControl(const QInputEvent& event) {
    return has(event, ModifierFlags::control);
}

bool hasModifiers(const QInputEvent& event) {
    return hasCommand(event) || hasShift(event) || hasOption(event) || hasControl(event);
}

// A mouse move has no causing button: Qt reports NoButton, which takes the default branch below
// and gives an empty result.
std::optional<MouseButton> mouseButton(const QMouseEvent& event) {
    return mouseButton(event.button());
}

std::optional<MouseButton> mouseButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::left;
    case Qt::RightButton:
        return MouseButton::right;
    case Qt::MiddleButton:
        return MouseButton::middle;
    case Qt::BackButton:
        return MouseButton::backward;
    case Qt::ForwardButton:
        return MouseButton::forward;
    default:
        return std::nullopt;
    }
}

} // namespace EventAdditions

} // namespace tovra
