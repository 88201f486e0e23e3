#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of View/: display mode, ordering, columns, hidden files, flatten, disk usage,
// preview, refresh and themes.
std::vector<std::shared_ptr<Action>> builtInViewActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
