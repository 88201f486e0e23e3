/*
 * Builds a fresh dialog for each conflict, runs it until the user has answered and returns the
 * answer by value, so no dialog outlives its question. Files and folders take the same path: fetch
 * the metrics, then hand everything to runDialog. The install function registers this presenter
 * next to the one for error alerts.
 */
#include "Tovra/Tasks/ConflictDialogPresenter.h"

#include "Tovra/Tasks/OnFileExistsDialog.h"
#include "Tovra/Tasks/OnFolderExistsDialog.h"
#include "Tovra/Tasks/TaskErrorAlerts.h"
#include "TovraApi/Plugins/Metrics.h"

#include <QPointer>

namespace tovra {

namespace {

// Runs a dialog created here; a dialog that its window destroyed while it ran is not deleted twice.
template <class Dialog, class... Args> auto runDialog(const TaskDialogHost::Runner& runner, Args&&... args) {
    auto dialog = std::make_unique<Dialog>(std::forward<Args>(args)...);
    const QPointer<Dialog> alive(dialog.get());
    auto answer = dialog->runModal(runner);
    // The QPointer is null by now if the dialog was deleted during its run, so the unique_ptr must
    // give up its stale pointer. The answer is a value and stays usable.
    if (!alive)
        (void)dialog.release();
    return answer;
}

} // namespace

ConflictDialogPresenter::ConflictDialogPresenter(Services services) : m_services(std::move(services)) {}

ConflictAnswer<FolderExistsResolution> ConflictDialogPresenter::folderExists(const FileInfo& source,
                                                                             const FileInfo& target) {
    // Must not be null. This local pointer keeps the metrics alive for the whole run, because the
    // dialog takes them by reference.
    const auto metrics = m_services.metrics();
    return runDialog<OnFolderExistsDialog>(m_services.runner, source, target, *metrics);
}

ConflictAnswer<FileExistsResolution> ConflictDialogPresenter::fileExists(const FileInfo& source,
                                                                         const FileInfo& target) {
    const auto metrics = m_services.metrics();
    return runDialog<OnFileExistsDialog>(m_services.runner, source, target, *metrics, m_services.overlay);
}

void installTaskDialogPresenters(ConflictDialogPresenter::Services services) {
    setTaskErrorAlertPresenter(std::make_shared<AlertTaskErrorPresenter>());
    setConflictPresenter(std::make_shared<ConflictDialogPresenter>(std::move(services)));
}

} // namespace tovra
