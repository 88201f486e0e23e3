#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// Contributes actions; asked whenever the action repository rebuilds.
class ActionProvider : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<ActionProvider>(); }
    virtual std::vector<std::shared_ptr<Action>> actions() const = 0;
};

} // namespace tovra
