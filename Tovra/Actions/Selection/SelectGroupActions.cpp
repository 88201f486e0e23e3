/*
 * Turns a query into a change of the active list's selection. The text comes from the action's
 * arguments or from a prompt, becomes a matcher in the configured mode, and reaches change()
 * through changeSelection(), where the two subclasses differ only in the direction they pass on.
 * Only a weak context travels that way, so a prompt does not keep its pane alive.
 */
#include "Tovra/Actions/Selection/SelectGroupActions.h"

#include "Tovra/Panes/ActiveModel.h"
#include "Tovra/Panes/QuickSelectStateImpl.h"
#include "Tovra/Popups/InputBox.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <unordered_set>

namespace tovra {

AbstractSelectDeselectGroupAction::Environment AbstractSelectDeselectGroupAction::Environment::standard() {
    // The mode is looked up when the function is called, not here, so a long-lived shared action
    // follows later configuration changes.
    return {[] { return config()->get(QuickSelectConfiguration::defaultMode()); }};
}

bool AbstractSelectDeselectGroupAction::isApplicable(const ActionContext& context) const {
    const auto model = activeModel(context);
    return model && !model->isEmpty();
}

void AbstractSelectDeselectGroupAction::apply(const ActionContext& context) const {
    // "query" wins when both are given. "pattern" is looked at only when "query" is absent, so a
    // "query" that yields no text leads to the prompt even if "pattern" holds one.
    auto argument = context.args["query"];
    if (!argument)
        argument = context.args["pattern"];
    if (const auto text = argument ? argument->as<std::string>() : std::nullopt) {
        // A text that makes no matcher ends the action without a change; the prompt is no fallback
        // for it.
        if (const auto matcher = makeQueryMatcher(*text, m_environment.defaultMode()))
            changeSelection(context.toWeak(), matcher);
        return;
    }
    prompt(context);
}

std::shared_ptr<InputBox> AbstractSelectDeselectGroupAction::prompt(const ActionContext& context) const {
    auto box = InputBox::make(QString::fromStdString(name()), "Pattern", promptButton(), "Cancel", "");
    // The actions are shared instances that outlive every prompt.
    box->okHandler = [this, defaultMode = m_environment.defaultMode,
                      weak = context.toWeak()](InputBox& box, const QString& text) {
        // The mode is read at each OK, so a change made while the prompt is open counts.
        const auto matcher = makeQueryMatcher(text.toStdString(), defaultMode());
        if (!matcher)
            return;
        box.close();
        changeSelection(weak, matcher);
    };
    box->beginSheet(context.window ? context.window->nativeWindow() : nullptr);
    return box;
}

void AbstractSelectDeselectGroupAction::change(const WeakActionContext& context, const Matcher& matcher,
                                               bool selecting) {
    // The pane may have closed while the prompt was open; the lock then gives null and nothing is
    // changed.
    const auto pane = context.activePane.lock();
    const auto model = pane ? pane->model() : nullptr;
    if (!model || model->isEmpty())
        return;
    const std::int64_t count = model->count();
    // The callback tells forList() whether a given matcher hits at least one file row. It stops at
    // the first hit: if the second row is the first match, one probe reads two items.
    const auto matches = matcher.forList([&](const QuickSelectState::Matcher& typed) {
        for (std::int64_t index = 0; index < count; ++index) {
            const auto item = model->item(index);
            if (item.isFile() && typed(item.info().path().name()))
                return true;
        }
        return false;
    });
    if (!matches)
        return;
    const auto selected = model->selectedIndices();
    // Starts from the current selection, so rows that do not match, and rows that are not files,
    // keep the state they have.
    std::unordered_set<std::int64_t> indices(selected.begin(), selected.end());
    bool changed = false;
    for (std::int64_t index = 0; index < count; ++index) {
        // Skips rows already in the wanted state before the costlier name test. With rows 0 and 2
        // selected, selecting skips 0 and 2 while deselecting skips 1, so a row that gets past the
        // checks is a real change.
        if (indices.contains(index) == selecting)
            continue;
        const auto item = model->item(index);
        if (!item.isFile() || !matches(item.info().path().name()))
            continue;
        if (selecting)
            indices.insert(index);
        else
            indices.erase(index);
        changed = true;
    }
    // The set is unordered, so the indices reach the model in no particular order.
    if (changed)
        model->setSelectedIndices(std::vector<std::int64_t>(indices.begin(), indices.end()));
}

const std::shared_ptr<SelectGroupAction>& SelectGroupAction::shared() {
    static const auto action = std::make_shared<SelectGroupAction>(Environment::standard());
    return action;
}

ActionParameters SelectGroupAction::parameters() const {
    return {{"pattern", KeyDoc("Regular expression to select", KeyDoc::TypeConstraints::string)}};
}

const std::shared_ptr<DeselectGroupAction>& DeselectGroupAction::shared() {
    static const auto action = std::make_shared<DeselectGroupAction>(Environment::standard());
    return action;
}

ActionParameters DeselectGroupAction::parameters() const {
    return {{"pattern", KeyDoc("Regular expression to deselect", KeyDoc::TypeConstraints::string)}};
}

} // namespace tovra
