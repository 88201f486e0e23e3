#pragma once

#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "Tovra/TaskErrors/TaskErrorPresenter.h"
#include "Tovra/Tasks/ConflictDialog.h"

#include <optional>

namespace tovra {

// Asks what to do with a file being copied whose target exists: Replace (R), Replace if newer (N), Replace
// if size different (D), Add suffix (X), Skip (S), Retry (T) or Abort (Escape), once or for all (A).
// Holding Alt has the key overlay label the buttons with their keys.
class OnFileExistsDialog final : public ConflictDialog {
public:
    OnFileExistsDialog(FileInfo source, FileInfo target, const Metrics& metrics,
                       DialogKeys::OverlayLookup overlay = {});

    // The date of an item, ", " and "folder" for a folder or its size text for anything else.
    static QString infoLine(const FileInfo& item, const Metrics& metrics);

    // As OnFolderExistsDialog::runModal.
    ConflictAnswer<FileExistsResolution> runModal(const TaskDialogHost::Runner& runner = {});

    QPushButton* replaceIfSizeDifferentButton() const { return m_replaceIfSizeDifferent; }
    const std::optional<FileExistsResolution>& result() const { return m_result; }

private:
    QPushButton* m_replaceIfSizeDifferent = nullptr;
    std::optional<FileExistsResolution> m_result;
};

} // namespace tovra
