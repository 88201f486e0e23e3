/*
 * Makes a new set of terminal actions at each call; the one that opens an external terminal alone
 * needs the environment, because its launcher keeps a share of the provision service and asks it
 * for the terminal at each use.
 */
#include "Tovra/Actions/Terminal/BuiltInTerminalActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Terminal/ClearTerminalActions.h"
#include "Tovra/Actions/Terminal/OpenTerminalHereAction.h"
#include "Tovra/Actions/Terminal/TerminalActions.h"
#include "Tovra/Config/ApplicationProvisionService.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInTerminalActions(const BuiltInActionEnvironment& environment) {
    return {std::make_shared<ToggleTerminalAction>(), std::make_shared<ActivateTerminalAction>(),
            std::make_shared<ClearTerminalBufferAction>(),
            std::make_shared<ClearTerminalScrollBufferAction>(),
            std::make_shared<OpenTerminalHereAction>(
                OpenTerminalHereAction::standardLauncher(environment.provision))};
}

} // namespace tovra
