/*
 * Builds new close-window and run-actions objects on each call; the environment parameter stays
 * unnamed because neither constructor takes anything from it.
 */
#include "Tovra/Actions/Window/BuiltInWindowActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Window/CloseWindowAction.h"
#include "Tovra/Actions/Window/RunActionsAction.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInWindowActions(const BuiltInActionEnvironment&) {
    return {std::make_shared<CloseWindowAction>(), std::make_shared<RunActionsAction>()};
}

} // namespace tovra
