#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// The built-in actions on files (copy, move, delete, trash, duplicate, paste, rename, refresh, clipboard, new
// folder and file), in the order of the built-in list.
std::vector<std::shared_ptr<Action>> fileActions();

} // namespace tovra
