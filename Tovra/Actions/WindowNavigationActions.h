#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// The built-in tab, pane, navigation, close-window and run-actions actions, in the order the actions panel
// lists them: go up, the clone actions, back, forward, the tab actions, swap, next and previous tab, close
// window, run actions.
std::vector<std::shared_ptr<Action>> makeWindowNavigationActions();

} // namespace tovra
