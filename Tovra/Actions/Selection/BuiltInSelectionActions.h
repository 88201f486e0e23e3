#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Selection/: select all or none, invert, select and deselect a group.
std::vector<std::shared_ptr<Action>> builtInSelectionActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
