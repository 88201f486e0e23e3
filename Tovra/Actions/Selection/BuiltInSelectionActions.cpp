/*
 * Lists the selection actions through their shared() accessors, so repeated calls return the same
 * five objects in a new vector instead of building further instances.
 */
#include "Tovra/Actions/Selection/BuiltInSelectionActions.h"

#include "Tovra/Actions/BuiltInActionEnvironment.h"
#include "Tovra/Actions/Selection/SelectGroupActions.h"
#include "Tovra/Actions/Selection/SelectionActions.h"

namespace tovra {

std::vector<std::shared_ptr<Action>> builtInSelectionActions(const BuiltInActionEnvironment&) {
    return {SelectAllAction::shared(), SelectNoneAction::shared(), InvertSelectionAction::shared(),
            SelectGroupAction::shared(), DeselectGroupAction::shared()};
}

} // namespace tovra
