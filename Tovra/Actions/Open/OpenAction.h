#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/UpdateFileSystemOriginRoutine.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class FileSystemContributor;
class Workspace;

// "core.open": opens what is under the cursor, or the files given as "src". Folders (and links to
// folders) are entered through "core.open.folder", the go-up row goes up, a file under the cursor that a
// file-system contributor recognises is shown as a folder, other files go to their type's default
// application through the workspace; a file is never run.
class OpenAction final : public Action {
public:
    struct Environment {
        FileActionEnvironment files;
        std::function<std::shared_ptr<Workspace>()> workspace;
        // Makes local copies of other file systems' files; null: copies through the queue of files.
        std::shared_ptr<FileCaching> caching = nullptr;
        // The registered file-system contributors in registration order; null: none.
        std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> fileSystemContributors = nullptr;
        // What the pane has loaded for the target of the link under the cursor; null: nothing.
        std::function<std::optional<FileInfo>(const ActionContext&)> cursorLinkTarget = nullptr;
        // Posts a user notification; null: UserNotifications.
        std::function<void(const std::string&)> notify = nullptr;

        // The global context's queue, configuration, workspace and contributors, the pane's row data.
        static Environment standard();
    };

    explicit OpenAction(Environment environment);
    static const std::shared_ptr<OpenAction>& shared();

    std::string id() const override { return "core.open"; }
    std::string name() const override { return "Open"; }
    ActionParameters parameters() const override;
    // A current row, or files given as "src".
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    // A folder is entered unless it is an application or package bundle the configuration opens as a file.
    bool shouldOpenAsFolder(const FileInfo& info) const;
    // A cursor file that a contributor recognises is opened as a file system and nothing else is opened,
    // without a question. Otherwise asks from "core.open.confirmationLimit" files on (a limit of 0 or less
    // never asks), then the files go to their default applications, files of other file systems through
    // local copies.
    void openFiles(const std::vector<FileInfo>& infos, const ActionContext& context,
                   const std::optional<FileInfo>& cursor = std::nullopt) const;

private:
    void openItem(const std::optional<FileInfo>& folder, const FileInfo& cursor,
                  const ActionContext& context) const;
    std::shared_ptr<FileCaching> caching() const;
    UpdateFileSystemOriginRoutine::Environment watching() const;

    Environment m_environment;
};

} // namespace tovra
