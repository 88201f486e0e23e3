/*
 * Flips two settings of the active pane's list: the direction of its ordering and whether hidden
 * files show. Both actions find the model through the context, read its present setting and write
 * the changed one back, and without an active model they do nothing. They hold no state of their
 * own, so one shared instance of each is enough.
 */
#include "Tovra/Actions/View/ListDisplayActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <QAction>

namespace tovra {

const std::shared_ptr<InverseOrderingAction>& InverseOrderingAction::shared() {
    static const auto action = std::make_shared<InverseOrderingAction>();
    return action;
}

void InverseOrderingAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    if (!model)
        return;
    // The whole ordering is copied and handed back, so its comparator and its folders-on-top
    // choice survive the flip.
    auto ordering = model->ordering();
    ordering.isAscending = !ordering.isAscending;
    model->setOrdering(ordering);
}

const std::shared_ptr<ToggleShowHiddenFilesAction>& ToggleShowHiddenFilesAction::shared() {
    static const auto action = std::make_shared<ToggleShowHiddenFilesAction>();
    return action;
}

ActionParameters ToggleShowHiddenFilesAction::parameters() const {
    return {{"value",
             KeyDoc("\"true\" to show hidden files, \"false\" otherwise", KeyDoc::TypeConstraints::bool_)}};
}

void ToggleShowHiddenFilesAction::apply(const ActionContext& context) const {
    const auto model = activeModel(context);
    if (!model)
        return;
    // A given value replaces the flip, so running the action twice with the same value leaves the
    // list as the first run set it.
    bool show = !model->showHiddenFiles();
    if (const auto value = context.args["value"])
        show = value->as<bool>().value_or(false);
    model->setShowHiddenFiles(show);
    if (const auto view = context.activePane->view())
        view->showNotification(
            NotificationMessage(*this, show ? "Hidden files are now shown" : "Hidden files are not shown"));
}

void ToggleShowHiddenFilesAction::setup(QAction& item, const ActionContext& context) const {
    const auto model = activeModel(context);
    item.setCheckable(true);
    // Without an active list the item shows unchecked.
    item.setChecked(model && model->showHiddenFiles());
}

} // namespace tovra
