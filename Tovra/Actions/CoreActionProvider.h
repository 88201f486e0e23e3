#pragma once

#include "TovraApi/Core/CoreComponent.h"
#include "TovraApi/UI/ActionProvider.h"

namespace tovra {

// The application's own actions, first in the repository, in the order of tableOrder(). Those the core
// plug-in makes (with what it holds: the extension service, the application's reload, the editors' and the
// shell's actions) come in as menuActions and take their places in that order; any the table does not list
// follow, in the order given.
class CoreActionProvider final : public ActionProvider, public CoreComponent {
public:
    explicit CoreActionProvider(std::vector<std::shared_ptr<Action>> menuActions = {});
    std::vector<std::shared_ptr<Action>> actions() const override { return m_actions; }

    // The identifiers of the built-in actions, in the order the repository lists them.
    static const std::vector<std::string>& tableOrder();
    // This area's actions and the given ones, ordered by tableOrder().
    static std::vector<std::shared_ptr<Action>>
    makeCoreActions(std::vector<std::shared_ptr<Action>> menuActions);

private:
    std::vector<std::shared_ptr<Action>> m_actions;
};

} // namespace tovra
