#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// The built-in selection, ordering, display, go-to, tree-view and preview actions, in the order the core
// plug-in lists them.
std::vector<std::shared_ptr<Action>> viewActions();

} // namespace tovra
