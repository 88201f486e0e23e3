#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Open/: open, open folder (here, in a new tab), Open As, edit and reveal.
std::vector<std::shared_ptr<Action>> builtInOpenActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
