#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ActionProvider.h"

namespace tovra {

// The application's own actions, first in the repository.
class CoreActionProvider final : public ActionProvider, public CoreComponent {
public:
    CoreActionProvider();
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

} // namespace tovra
