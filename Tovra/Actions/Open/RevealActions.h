#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tovra {

class PaneContext;
class Workspace;

// Where the desktop's file manager is reached; tests hand in a fake.
using WorkspaceSource = std::function<std::shared_ptr<Workspace>()>;
// The global context's workspace.
WorkspaceSource standardWorkspaceSource();

// "core.finder.reveal": the file manager shows the local file under the cursor (or "src") selected, or,
// on the go-up row, the pane's local folder. Files of other file systems are never handed over. Without a
// file manager on the session bus the pane shows it: its folder, the file under the cursor.
class RevealInFinderAction final : public Action {
public:
    explicit RevealInFinderAction(WorkspaceSource workspace);
    static const std::shared_ptr<RevealInFinderAction>& shared();

    // What shows file in pane when no file manager answers: its folder, the file under the cursor.
    static std::function<void()> showInPane(const File& file, std::weak_ptr<PaneContext> pane);

    std::string id() const override { return "core.finder.reveal"; }
    std::optional<std::string> deprecatedId() const override { return "core.reveal.in.finder"; }
    std::string name() const override { return "Reveal in File Manager"; }
    std::string shortName() const override { return "Reveal"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    WorkspaceSource m_workspace;
};

// "core.finder.showInfo": the file manager's information windows of the local active files (or "src");
// without a file manager, the pane shows the first of them as Reveal does.
class OpenGetInfoAction final : public Action {
public:
    explicit OpenGetInfoAction(WorkspaceSource workspace);
    static const std::shared_ptr<OpenGetInfoAction>& shared();

    std::string id() const override { return "core.finder.showInfo"; }
    std::optional<std::string> deprecatedId() const override { return "core.get.info"; }
    std::string name() const override { return "Get Info"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The local files, in order, in one request; none does nothing. A failure shows the "Can't open" alert,
    // on window when one is given; without a file manager pane shows the first file.
    static void showFinderInfoWindow(const std::vector<File>& files,
                                     const std::shared_ptr<Workspace>& workspace, QWidget* window,
                                     std::weak_ptr<PaneContext> pane);

private:
    WorkspaceSource m_workspace;
};

} // namespace tovra
