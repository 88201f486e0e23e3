#pragma once

#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "Tovra/TaskErrors/TaskErrorPresenter.h"
#include "Tovra/Tasks/ConflictDialog.h"

#include <optional>

namespace tovra {

// Asks what to do with a folder being copied whose target exists: Replace (R), Merge (M, only when both
// are folders), Skip (S), Retry (T) or Abort (Escape), once or for all (A).
class OnFolderExistsDialog final : public ConflictDialog {
public:
    OnFolderExistsDialog(FileInfo source, FileInfo target, const Metrics& metrics);

    // The date of an item, then ", " and its size for anything but a folder (when the size has a text).
    static QString infoLine(const FileInfo& item, const Metrics& metrics);

    // Shows the dialog through TaskDialogHost and gives the answer: no resolution for Abort (also when the
    // dialog could not be shown or its loop was ended from outside), ask for Retry.
    ConflictAnswer<FolderExistsResolution> runModal(const TaskDialogHost::Runner& runner = {});

    QPushButton* mergeButton() const { return m_merge; }
    const std::optional<FolderExistsResolution>& result() const { return m_result; }

private:
    QPushButton* m_merge = nullptr;
    std::optional<FolderExistsResolution> m_result;
};

} // namespace tovra
