#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ActionProvider.h"

namespace tovra {

// The application's own actions, first in the repository. Actions of the areas above this one (the menus'
// and the search bar's) come in as menuActions and follow the built-in ones.
class CoreActionProvider final : public ActionProvider, public CoreComponent {
public:
    explicit CoreActionProvider(std::vector<std::shared_ptr<Action>> menuActions = {});
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

} // namespace tovra
