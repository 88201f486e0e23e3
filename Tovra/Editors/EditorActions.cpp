#include "Tovra/Editors/EditorActions.h"

#include "Tovra/Actions/EditAction.h"
#include "Tovra/Config/ActionBehaviorConfiguration.h"
#include "Tovra/Editors/FavoritesEditorWindowController.h"
#include "Tovra/Editors/PreferencesEditorWindowController.h"
#include "TovraApi/Configuration/Configuration.h"
#include "TovraApi/Configuration/NodraFile.h"

namespace tovra {

namespace {

// The file in the text editor when the configuration asks for it, else the window.
void showConfigurationFile(const EditorActionTargets& targets, const Path& file,
                           const std::function<void()>& showBuiltInWindow) {
    const auto& editor = targets.editor ? targets.editor : EditAction::shared();
    const auto configuration = editor->environment().files.configuration();
    if (configuration && configuration->get(ActionBehaviorConfiguration::preferencesUseTextEditor())) {
        editor->openInTextEditor({file.rawValue()});
        return;
    }
    (targets.showWindow ? targets.showWindow : showBuiltInWindow)();
}

} // namespace

void PreferencesAction::apply(const ActionContext&) const {
    showConfigurationFile(m_targets, NodraFile::configuration().path(), [] {
        TovraWindowController::getOrCreate<PreferencesEditorWindowController>()->showWindow();
    });
}

void EditFavoritesAction::apply(const ActionContext&) const {
    showConfigurationFile(
        m_targets, NodraFile::configurationDirectoryPath().appendingComponent("favorites.nodra"),
        [] { TovraWindowController::getOrCreate<FavoritesEditorWindowController>()->showWindow(); });
}

std::vector<std::shared_ptr<Action>> makeEditorActions() {
    return {std::make_shared<PreferencesAction>(), std::make_shared<EditFavoritesAction>()};
}

} // namespace tovra
