#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <functional>

namespace tovra {

enum class OpenFolderMode { samePane, inactivePane, newTab, newTabBackground, newWindow };

// "core.open.folder": opens the folder under the cursor (or "src") where "mode" says.
class OpenFolderAction final : public Action {
public:
    static const std::shared_ptr<OpenFolderAction>& shared();

    std::string id() const override { return "core.open.folder"; }
    std::optional<std::string> deprecatedId() const override { return "core.open.directory"; }
    std::string name() const override { return "Open Folder"; }
    ActionParameters parameters() const override;
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // The "mode" argument when it names a mode exactly, else samePane.
    static OpenFolderMode mode(const ActionContext& context);
    static void openFolder(const File& folder, OpenFolderMode mode, const ActionContext& context);

    // What opens a new window showing a folder (set by the application; without it newWindow opens in
    // the active pane).
    using WindowOpener = std::function<void(const File& folder)>;
    static void setWindowOpener(WindowOpener opener);
};

} // namespace tovra
