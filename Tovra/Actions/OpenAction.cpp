/*
 * Acts on the current row of the active pane: it loads a folder row, or the parent folder from the
 * go-up row. Both go through the pane's own model, and a missing pane, model or current row ends
 * the call quietly.
 */
#include "Tovra/Actions/OpenAction.h"

#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

const std::shared_ptr<OpenAction>& OpenAction::shared() {
    static const auto action = std::make_shared<OpenAction>();
    return action;
}

ActionParameters OpenAction::parameters() const {
    return {{"src", KeyDoc("Files to open", KeyDoc::TypeConstraints::array)}};
}

bool OpenAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model && model->hasCurrent();
}

void OpenAction::apply(const ActionContext& context) const {
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    if (!model)
        return;
    const auto item = model->currentItem();
    if (!item)
        return;
    // Checked before isFolder because going up also passes a name to select: from /a/b the model
    // loads /a with "b". Without a current folder no name is passed.
    if (item->isUp()) {
        // Going up puts the cursor on the folder we came from.
        const auto folder = model->folder();
        model->load(item->info().file,
                    folder ? std::optional<std::string>(folder->path().name()) : std::nullopt);
    } else if (item->info().isFolder()) {
        model->load(item->info().file);
    }
}

} // namespace tovra
