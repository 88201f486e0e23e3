#pragma once

#include "Tovra/TaskErrors/TaskErrorPresenter.h"
#include "Tovra/Tasks/DialogKeys.h"
#include "Tovra/Tasks/TaskDialogHost.h"

#include <functional>
#include <memory>

namespace tovra {

class Metrics;

// Answers the conflicts of copies with OnFolderExistsDialog and OnFileExistsDialog, run through
// TaskDialogHost (window-modal, one at a time).
class ConflictDialogPresenter final : public ConflictPresenter {
public:
    struct Services {
        // The application's metrics, for the sizes and dates of the files; required.
        std::function<std::shared_ptr<Metrics>()> metrics;
        // The key overlay, when there is one; may be empty.
        DialogKeys::OverlayLookup overlay;
        // exec().
        TaskDialogHost::Runner runner;
    };

    explicit ConflictDialogPresenter(Services services);

    ConflictAnswer<FolderExistsResolution> folderExists(const FileInfo& source,
                                                        const FileInfo& target) override;
    ConflictAnswer<FileExistsResolution> fileExists(const FileInfo& source, const FileInfo& target) override;

private:
    Services m_services;
};

// Makes the task errors ask through the real dialogs: the alerts and the conflict dialogs, with the
// application's services. Called once at start-up, on the main thread.
void installTaskDialogPresenters(ConflictDialogPresenter::Services services);

} // namespace tovra
