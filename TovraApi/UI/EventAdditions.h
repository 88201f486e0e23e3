#pragma once

#include "TovraApi/UI/MouseButton.h"

#include <QInputEvent>
#include <QMouseEvent>
#include <optional>

namespace tovra::EventAdditions {

// Modifier tests on the keys as bindings name them: command is Super, option Alt, control Ctrl.
bool hasCommand(const QInputEvent& event);
bool hasShift(const QInputEvent& event);
bool hasOption(const QInputEvent& event);
bool hasControl(const QInputEvent& event);
// Any of the four; Caps Lock and the keypad flag do not count.
bool hasModifiers(const QInputEvent& event);
// The button that caused the event; absent for buttons beyond the fifth.
std::optional<MouseButton> mouseButton(const QMouseEvent& event);
std::optional<MouseButton> mouseButton(Qt::MouseButton button);

} // namespace tovra::EventAdditions
