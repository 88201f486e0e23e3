#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of TabsAndPanes/: new, close, activate and switch tabs; clone and swap panes.
std::vector<std::shared_ptr<Action>> builtInTabAndPaneActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
