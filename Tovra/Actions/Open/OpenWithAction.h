#pragma once

#include "Tovra/Actions/Open/OpenFileSystemHandler.h"
#include "Tovra/Actions/Open/OpenWithApplicationOpenWithHandler.h"
#include "Tovra/Config/Workspace.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace tovra {

class OpenWithHandlerContributor;
class ShowAllApplicationsOpenWithHandler;
class WeakActionContext;

// "core.open.with": pops up a filterable menu under the cursor row of the applications that open every
// active file (or every file of "src"), the default one first, then the contributed handlers, "All
// Applications…" and the handlers that asked for a low place. A single file gets an entry for each
// file-system contributor that accepts it, after the contributed handlers.
class OpenWithAction final : public Action {
public:
    struct Environment {
        OpenWithApplicationOpenWithHandler::Environment applications;
        std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> contributors;
        // Its contributors are asked about a single file; none without them.
        OpenFileSystemHandler::Environment fileSystems = {};

        // The global context's workspace, copies of other file systems' files through the queue of files,
        // alerts run modally, the registered file-system contributors.
        static Environment
        standard(std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> contributors);
    };

    struct CompatibleApplications {
        std::optional<WorkspaceApplication> defaultApplication;
        std::vector<WorkspaceApplication> all;
    };

    explicit OpenWithAction(Environment environment);

    std::string id() const override { return "core.open.with"; }
    std::string name() const override { return "Open With"; }
    std::string menuName() const override { return "Open With\u2026"; }
    ActionParameters parameters() const override;
    // A current row, or files given as "src".
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The applications that open every file: the default only when all files share it; the list in the
    // first file's order. Each content type is asked once.
    CompatibleApplications compatibleApplications(const std::vector<FileInfo>& infos) const;
    // As shown: only applications of the application folders, the default not repeated in the list.
    CompatibleApplications shownApplications(const std::vector<FileInfo>& infos) const;
    // A SmartMenu when filterable, else a plain menu.
    std::unique_ptr<QMenu> makeOpenWithMenu(const WeakActionContext& context,
                                            const std::vector<FileInfo>& infos, bool filterable) const;
    // Pops the menu up at the bottom left of the cursor row; nothing without files or a cursor row.
    void showOpenWithMenu(const ActionContext& context, const std::vector<FileInfo>& infos) const;

private:
    Environment m_environment;
    std::shared_ptr<ShowAllApplicationsOpenWithHandler> m_allApplications;
};

} // namespace tovra
