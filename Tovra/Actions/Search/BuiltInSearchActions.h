#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Search/: look-up and the actions picker.
std::vector<std::shared_ptr<Action>> builtInSearchActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
