#pragma once

#include "TovraApi/UI/Action.h"

namespace tovra {

// Marks the window, tab, terminal and actions-panel actions, which stay available while the embedded
// terminal has the keyboard.
class TerminalAction : public virtual Action {};

} // namespace tovra
