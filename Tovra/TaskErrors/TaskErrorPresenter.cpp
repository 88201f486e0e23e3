/*
 * Keeps the two presenters that put task errors to the user and passes each question to the one
 * currently set. With none set, the answer is default-constructed: choice abort for an alert, an
 * empty resolution for a conflict, and the task errors turn both into an abort. The pointers are
 * read and replaced without a lock, so setters and questions must share one thread.
 */
#include "Tovra/TaskErrors/TaskErrorPresenter.h"

namespace tovra {

namespace {

// Touched on the main thread only.
std::shared_ptr<TaskErrorAlertPresenter>& alertPresenter() {
    static std::shared_ptr<TaskErrorAlertPresenter> presenter;
    return presenter;
}

// Built on first use, so setting it does not depend on the order in which static objects are
// initialised.
std::shared_ptr<ConflictPresenter>& conflictPresenter() {
    static std::shared_ptr<ConflictPresenter> presenter;
    return presenter;
}

} // namespace

void setTaskErrorAlertPresenter(std::shared_ptr<TaskErrorAlertPresenter> presenter) {
    alertPresenter() = std::move(presenter);
}

void setConflictPresenter(std::shared_ptr<ConflictPresenter> presenter) {
    conflictPresenter() = std::move(presenter);
}

TaskErrorAlertAnswer presentTaskErrorAlert(const TaskErrorAlert& alert) {
    // Held for the call: a presenter replaced while its modal loop runs stays alive.
    const auto presenter = alertPresenter();
    if (!presenter)
        return {};
    return presenter->present(alert);
}

ConflictAnswer<FolderExistsResolution> presentFolderExists(const FileInfo& source, const FileInfo& target) {
    const auto presenter = conflictPresenter();
    if (!presenter)
        return {};
    return presenter->folderExists(source, target);
}

ConflictAnswer<FileExistsResolution> presentFileExists(const FileInfo& source, const FileInfo& target) {
    const auto presenter = conflictPresenter();
    if (!presenter)
        return {};
    return presenter->fileExists(source, target);
}

} // namespace tovra
