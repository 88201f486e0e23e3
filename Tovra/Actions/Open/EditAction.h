#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

class Workspace;

// "core.edit": hands the files given as "src", else the active files, to the external text editor in
// one call. Files of other file systems go as local copies, each written back whenever it is saved.
class EditAction final : public Action {
public:
    struct Environment {
        FileActionEnvironment files;
        std::function<std::shared_ptr<Workspace>()> workspace;
        // The resolved text editor; absent or empty when none was found.
        std::function<std::optional<std::string>()> textEditor;
        // Local copies of other file systems' files; null: copies through the queue of files.
        std::shared_ptr<FileCaching> caching = nullptr;
        // Posts a user notification; null: UserNotifications.
        std::function<void(const std::string&)> notify = nullptr;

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

    // Hands the local paths to the resolved text editor in one call; none resolved is reported.
    void openInTextEditor(const std::vector<std::string>& paths) const;
    const Environment& environment() const { return m_environment; }

private:
    Environment m_environment;
};

// Hands local paths to the external text editor in one call; a missing editor or a failed start is shown.
// copies: the cached copies among paths, which a failure names as their originals.
void openInTextEditor(const EditAction::Environment& environment, const std::vector<std::string>& paths,
                      const std::vector<CachedFile>& copies = {});
// "core.edit.folder": hands the pane's local folder, or "src" when it is local, to the text editor.
class EditFolderAction final : public Action {
public:
    explicit EditFolderAction(std::shared_ptr<const EditAction> edit);
    static const std::shared_ptr<EditFolderAction>& shared();

    std::string id() const override { return "core.edit.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.editor.here"; }
    std::string name() const override { return "Edit Folder"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    std::shared_ptr<const EditAction> m_edit;
};

} // namespace tovra
