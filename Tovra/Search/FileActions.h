#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// The built-in actions on files (copy, move, delete, trash, rename, refresh, new folder and file), in the
// order of the built-in list.
std::vector<std::shared_ptr<Action>> fileActions();

} // namespace tovra
