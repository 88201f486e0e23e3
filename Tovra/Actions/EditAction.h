#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovra {

class Workspace;

// "core.edit": hands the files given as "src", else the active files, to the external text editor in
// one call.
class EditAction final : public Action {
public:
    struct Environment {
        FileActionEnvironment files;
        std::function<std::shared_ptr<Workspace>()> workspace;
        // The resolved text editor; absent or empty when none was found.
        std::function<std::optional<std::string>()> textEditor;

        // The global context's workspace and application-provision service.
        static Environment standard();
    };

    explicit EditAction(Environment environment);
    static const std::shared_ptr<EditAction>& shared();

    std::string id() const override { return "core.edit"; }
    std::string name() const override { return "Edit"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    Environment m_environment;
};

// Hands local paths to the external text editor in one call; a missing editor or a failed start is shown.
void openInTextEditor(const EditAction::Environment& environment, const std::vector<std::string>& paths);

} // namespace tovra
