#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Terminal/: the pane's terminal and the external one.
std::vector<std::shared_ptr<Action>> builtInTerminalActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
