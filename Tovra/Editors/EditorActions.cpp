#include "Tovra/Editors/EditorActions.h"

#include "Tovra/Editors/FavoritesEditorWindowController.h"
#include "Tovra/Editors/PreferencesEditorWindowController.h"

namespace tovra {

void PreferencesAction::apply(const ActionContext&) const {
    TovraWindowController::getOrCreate<PreferencesEditorWindowController>()->showWindow();
}

void EditFavoritesAction::apply(const ActionContext&) const {
    TovraWindowController::getOrCreate<FavoritesEditorWindowController>()->showWindow();
}

std::vector<std::shared_ptr<Action>> makeEditorActions() {
    return {std::make_shared<PreferencesAction>(), std::make_shared<EditFavoritesAction>()};
}

} // namespace tovra
