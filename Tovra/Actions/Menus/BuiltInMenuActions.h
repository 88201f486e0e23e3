#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Menus/: the file and folder context menus and share, with "core.open.with",
// whose menu the file context menu shows as its "Open With" submenu.
std::vector<std::shared_ptr<Action>> builtInMenuActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
