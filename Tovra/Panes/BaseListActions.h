#pragma once

#include "Tovra/ListView/MoveDirection.h"
#include "TovraApi/UI/BaseAction.h"

#include <cstdint>

namespace tovra {

class ListDelegateHost;

// The list's built-in cursor, paging and selection commands, performed on a pane. Main thread only.
namespace baseListActions {

void perform(ListDelegateHost& pane, BaseAction action);

// One step in direction to the next row quick select accepts; flashes the quick-select field when a
// query finds none.
void moveCursor(ListDelegateHost& pane, MoveDirection direction);

// Moves the cursor by a page (or half a page) of the visible height and answers the new cursor, or -1
// when there is no cursor or no display mode.
std::int64_t movePage(ListDelegateHost& pane, bool down, bool half);

} // namespace baseListActions

} // namespace tovra
