/*
 * Decides, each time one of the two editor actions is applied, whether its file goes to the text
 * editor or the built-in window is shown. apply() asks openedInTextEditor() first and shows the
 * window only when that returns false. The setting is read through a function at that moment, so a
 * changed configuration counts from the next use on.
 */
#include "Tovra/Editors/EditorActions.h"

#include "Tovra/Actions/Open/EditAction.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Config/ConfigurationManager.h"
#include "Tovra/Editors/FavoritesEditorWindowController.h"
#include "Tovra/Editors/PreferencesEditorWindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"

namespace tovra {

namespace {

// True when the file went to the text editor instead of a window.
bool openedInTextEditor(const EditorActionEnvironment& environment, const std::function<NodraFile()>& file) {
    // Any function left empty means the built-in window. file() is called only once the text
    // editor has been chosen.
    if (!environment.useTextEditor || !environment.useTextEditor() || !file || !environment.openInTextEditor)
        return false;
    environment.openInTextEditor(file());
    return true;
}

} // namespace

EditorActionEnvironment EditorActionEnvironment::standard() {
    return {[] {
                // The context is tested first because the setting is read through it; before it is
                // set the answer is false.
                return Internal::isGlobalContextSet() &&
                       (*globalContext()
                             ->configuration())[ActionBehaviorConfiguration::preferencesUseTextEditor()];
            },
            [](const NodraFile& file) {
                tovra::openInTextEditor(EditAction::Environment::standard(), {file.path().rawValue()});
            }};
}

void PreferencesAction::apply(const ActionContext&) const {
    if (!openedInTextEditor(m_environment, m_file))
        TovraWindowController::getOrCreate<PreferencesEditorWindowController>()->showWindow();
}

void EditFavoritesAction::apply(const ActionContext&) const {
    if (!openedInTextEditor(m_environment, m_file))
        TovraWindowController::getOrCreate<FavoritesEditorWindowController>()->showWindow();
}

std::vector<std::shared_ptr<Action>> makeEditorActions() {
    const auto environment = EditorActionEnvironment::standard();
    // The file is passed as a function, so its path is asked for on use and not while the actions
    // are being made.
    return {std::make_shared<PreferencesAction>(
                environment,
                [] { return NodraEditorWindowController::configurationManager().configurationFile(); }),
            std::make_shared<EditFavoritesAction>(
                environment, [] { return FavoritesEditorWindowController::favoritesFile(); })};
}

} // namespace tovra
