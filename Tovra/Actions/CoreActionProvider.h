#pragma once

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ActionProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace tovra {

// The application's own actions, first in the repository, in the order of tableOrder(): those of each
// sub-folder of Actions/ (its BuiltIn…Actions list) and those given from above (the core plug-in's: the
// editors', the application's and the Help menu's), which take their places in that order; any the order
// does not list follow, in the order given.
class CoreActionProvider final : public ActionProvider, public CoreComponent {
public:
    explicit CoreActionProvider(const BuiltInActionEnvironment& environment = {},
                                std::vector<std::shared_ptr<Action>> aboveActions = {});
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

    // The identifiers of the built-in actions, in the order the repository lists them.
    static const std::vector<std::string>& tableOrder();
    // The sub-folders' actions and the given ones, ordered by tableOrder().
    static std::vector<std::shared_ptr<Action>>
    makeCoreActions(const BuiltInActionEnvironment& environment,
                    std::vector<std::shared_ptr<Action>> aboveActions);

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

} // namespace tovra
