#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

struct BuiltInActionEnvironment;

// The built-in actions of Files/: copy, move, delete, trash, rename, new items, links, duplicate, the
// clipboard, paste, extract and compress.
std::vector<std::shared_ptr<Action>> builtInFileActions(const BuiltInActionEnvironment& environment);

} // namespace tovra
