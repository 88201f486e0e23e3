/*
 * Opens the look-up search bar for two actions that share one path and differ in title and scope.
 * Each apply() calls openLookUp(), which takes the window and folder from the context and wires a
 * provider, a presentation and a delegate together before showing the bar. The stored environment
 * is handed through untouched to the provider.
 */
#include "Tovra/Actions/Search/LookupAction.h"

#include "Tovra/LookUp/LookUpSearchBarDelegate.h"
#include "Tovra/LookUp/LookUpSearchBarPresentation.h"
#include "Tovra/Panes/FolderAccess.h"
#include "Tovra/Popups/SearchBarWindowController.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Images.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"

namespace tovra {

namespace {

bool activeFolderIsLocal(const ActionContext& context) {
    return context.activePane && isFolderLocal(*context.activePane->model());
}

} // namespace

void openLookUp(const ActionContext& context, const std::string& title, LookUpScope scope,
                const LookUpSearchBarItemProvider::Environment& environment) {
    if (!context.activePane || !context.window)
        return;
    auto folder = context.activePane->model()->folder();
    if (!folder)
        return;
    // The provider and the delegate share this one slot. The provider is given a copy of the
    // pointer, because the delegate takes the original by move further down; moving it here would
    // leave the delegate with a null slot.
    auto slot = std::make_shared<LookUpQuerySlot>();
    auto provider = std::make_shared<LookUpSearchBarItemProvider>(slot, std::move(*folder), std::move(scope),
                                                                  environment);
    auto presentation = std::make_shared<LookUpSearchBarPresentation>(
        TwoLineSearchBarPresentation(makeTwoLineSearchBarTextAttributes()),
        SimpleSearchBarPresentation(makeSearchBarTextAttributes(false)));
    auto delegate = std::make_shared<LookUpSearchBarDelegate>(std::move(slot), context.toWeak());
    showSearchBar(title, false, std::move(provider), std::move(presentation), std::move(delegate),
                  std::nullopt, *context.window);
}

bool LookupAction::isApplicable(const ActionContext& context) const {
    return activeFolderIsLocal(context);
}

void LookupAction::apply(const ActionContext& context) const {
    openLookUp(context, name(), LookUpScope::localComputer(), m_environment);
}

std::optional<QIcon> LookupHereAction::touchBarIcon() const {
    // Worked out on the first call and then kept, an empty result included, so later calls return
    // the same icon.
    static const std::optional<QIcon> icon =
        Images::alternateTouchBarIcon(LookupAction(LookUpSearchBarItemProvider::Environment{}));
    return icon;
}

bool LookupHereAction::isApplicable(const ActionContext& context) const {
    return activeFolderIsLocal(context);
}

void LookupHereAction::apply(const ActionContext& context) const {
    // Repeats the test of isApplicable(), so a direct call does nothing on other folders, and it
    // ensures that activePane is set for the line below.
    if (!activeFolderIsLocal(context))
        return;
    if (auto folder = context.activePane->model()->folder())
        openLookUp(context, name(), LookUpScope::under(std::move(*folder)), m_environment);
}

} // namespace tovra
