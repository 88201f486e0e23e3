#pragma once

#include "TovraApi/UI/BaseAction.h"

namespace tovra {

// What performs the list's primitive commands: the pane view whose list handles keys implements it.
class BaseActionPerformer {
public:
    virtual ~BaseActionPerformer() = default;
    virtual void performBaseAction(BaseAction base) = 0;
};

} // namespace tovra
