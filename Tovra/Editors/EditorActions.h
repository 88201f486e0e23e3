#pragma once

#include "TovraApi/UI/Action.h"

#include <memory>
#include <vector>

namespace tovra {

// "core.preferences": the preferences window (or conf.nodra in the text editor when
// core.preferences.use.text.editor is on).
class PreferencesAction final : public Action {
public:
    std::string id() const override { return "core.preferences"; }
    std::string name() const override { return "Preferences"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// "core.favorites.edit": the favorites window.
class EditFavoritesAction final : public Action {
public:
    std::string id() const override { return "core.favorites.edit"; }
    std::optional<std::string> deprecatedId() const override { return "core.edit.favorites"; }
    std::string name() const override { return "Edit Favorites"; }
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override;
};

// Both, in the order the actions panel lists them.
std::vector<std::shared_ptr<Action>> makeEditorActions();

} // namespace tovra
