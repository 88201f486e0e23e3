#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Navigation/: up, back, forward, Go to Path, the folder shortcuts, favorites,
// recent locations, volumes, unmount and eject, the parent-folders menu and original files.
std::vector<std::shared_ptr<Action>> builtInNavigationActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
