#pragma once

#include "TovraApi/Configuration/NodraFile.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovra {

// What the editor actions do besides showing their windows.
struct EditorActionEnvironment {
    // core.preferences.use.text.editor.
    std::function<bool()> useTextEditor;
    // Hands a file to the external text editor.
    std::function<void(const NodraFile&)> openInTextEditor;

    // The configuration's key and the workspace's text editor.
    static EditorActionEnvironment standard();
};

// "core.preferences": the preferences window, or conf.nodra in the text editor when
// core.preferences.use.text.editor is on.
class PreferencesAction final : public Action {
public:
    // file: the user's conf.nodra.
    PreferencesAction(EditorActionEnvironment environment, std::function<NodraFile()> file)
        : m_environment(std::move(environment)), m_file(std::move(file)) {}

    std::string id() const override { return "core.preferences"; }
    std::string name() const override { return "Preferences"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    EditorActionEnvironment m_environment;
    std::function<NodraFile()> m_file;
};

// "core.favorites.edit": the favorites window, or favorites.nodra in the text editor when
// core.preferences.use.text.editor is on.
class EditFavoritesAction final : public Action {
public:
    // file: favorites.nodra.
    EditFavoritesAction(EditorActionEnvironment environment, std::function<NodraFile()> file)
        : m_environment(std::move(environment)), m_file(std::move(file)) {}

    std::string id() const override { return "core.favorites.edit"; }
    std::optional<std::string> deprecatedId() const override { return "core.edit.favorites"; }
    std::string name() const override { return "Edit Favorites"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    EditorActionEnvironment m_environment;
    std::function<NodraFile()> m_file;
};

// Both, in the order the actions panel lists them.
std::vector<std::shared_ptr<Action>> makeEditorActions();

} // namespace tovra
