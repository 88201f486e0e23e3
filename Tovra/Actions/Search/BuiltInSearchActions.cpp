/*
 * Builds the search actions anew on each call, giving both look-up actions their own standard
 * environment; the parameter is left unnamed because nothing in the list is built from it.
 */
#include "Tovra/Actions/Search/BuiltInSearchActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Search/ActionsAction.h"
#include "Tovra/Actions/Search/LookupAction.h"
#include "Tovra/LookUp/LookUpSearchBarItemProvider.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInSearchActions(const BuiltInActionEnvironment&) {
    return {std::make_shared<ActionsAction>(ActionsAction::Environment::standard()),
            std::make_shared<LookupAction>(LookUpSearchBarItemProvider::Environment::standard()),
            std::make_shared<LookupHereAction>(LookUpSearchBarItemProvider::Environment::standard())};
}

} // namespace tovra
