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
        // The global context's metrics.
        std::function<std::shared_ptr<Metrics>()> metrics;
        // The global context's KeyOverlayService, when one is registered.
        DialogKeys::OverlayLookup overlay;
        // exec().
        TaskDialogHost::Runner runner;
    };

    explicit ConflictDialogPresenter(Services services = {});

    ConflictAnswer<FolderExistsResolution> folderExists(const FileInfo& source,
                                                        const FileInfo& target) override;
    ConflictAnswer<FileExistsResolution> fileExists(const FileInfo& source, const FileInfo& target) override;

private:
    Services m_services;
};

// Makes the task errors ask through the real dialogs: the alerts and the conflict dialogs, with the
// global context's services. Called once at start-up, on the main thread.
void installTaskDialogPresenters();

} // namespace tovra
