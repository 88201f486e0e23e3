#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Window/: close window and run actions.
std::vector<std::shared_ptr<Action>> builtInWindowActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
