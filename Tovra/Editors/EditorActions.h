#pragma once

#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

class EditAction;

// Where the preferences and favorites actions send their file: the text editor of core.edit when
// "core.preferences.use.text.editor" is on, else the built-in window.
struct EditorActionTargets {
    // Null: EditAction::shared().
    std::shared_ptr<const EditAction> editor;
    // Null: the built-in window.
    std::function<void()> showWindow;
};

// "core.preferences": the preferences window (or conf.nodra in the text editor when
// core.preferences.use.text.editor is on).
class PreferencesAction final : public Action {
public:
    explicit PreferencesAction(EditorActionTargets targets = {}) : m_targets(std::move(targets)) {}
    std::string id() const override { return "core.preferences"; }
    std::string name() const override { return "Preferences"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    EditorActionTargets m_targets;
};

// "core.favorites.edit": the favorites window.
class EditFavoritesAction final : public Action {
public:
    explicit EditFavoritesAction(EditorActionTargets targets = {}) : m_targets(std::move(targets)) {}
    std::string id() const override { return "core.favorites.edit"; }
    std::optional<std::string> deprecatedId() const override { return "core.edit.favorites"; }
    std::string name() const override { return "Edit Favorites"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;

private:
    EditorActionTargets m_targets;
};

// Both, in the order the actions panel lists them.
std::vector<std::shared_ptr<Action>> makeEditorActions();

} // namespace tovra
