/*
 * Three actions without state of their own that leave the actual change to the active list's
 * model. Each apply() looks the model up again instead of relying on isApplicable(), so a context
 * without a model does nothing. Selecting all and inverting are offered on the same condition,
 * while clearing has its own.
 */
#include "Tovra/Actions/Selection/SelectionActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

namespace {

// Shared by Select All and Invert Selection; a missing model and an empty list both give false.
bool hasRows(const ActionContext& context) {
    const auto model = activeModel(context);
    return model && !model->isEmpty();
}

} // namespace

const std::shared_ptr<SelectAllAction>& SelectAllAction::shared() {
    // Built on the first call and kept for the rest of the run, as in the other shared() methods
    // here.
    static const auto action = std::make_shared<SelectAllAction>();
    return action;
}

bool SelectAllAction::isApplicable(const ActionContext& context) const {
    return hasRows(context);
}

void SelectAllAction::apply(const ActionContext& context) const {
    if (const auto model = activeModel(context))
        model->selectAll();
}

const std::shared_ptr<SelectNoneAction>& SelectNoneAction::shared() {
    static const auto action = std::make_shared<SelectNoneAction>();
    return action;
}

bool SelectNoneAction::isApplicable(const ActionContext& context) const {
    // Asks for a selection, not for rows, so a full list with nothing selected gives false.
    const auto model = activeModel(context);
    return model && model->isAnythingSelected();
}

void SelectNoneAction::apply(const ActionContext& context) const {
    if (const auto model = activeModel(context))
        model->deselectAll();
}

const std::shared_ptr<InvertSelectionAction>& InvertSelectionAction::shared() {
    static const auto action = std::make_shared<InvertSelectionAction>();
    return action;
}

bool InvertSelectionAction::isApplicable(const ActionContext& context) const {
    return hasRows(context);
}

void InvertSelectionAction::apply(const ActionContext& context) const {
    if (const auto model = activeModel(context))
        model->invertSelection();
}

} // namespace tovra
