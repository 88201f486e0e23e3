/*
 * Resolves a link as a task: prepare() sets the title and a progress without a known length, then
 * run() answers from the state or reads the target.
 */
#include "Tovra/Actions/Open/FolderOnCursorResolutionTask.h"

namespace tovra {

void FolderOnCursorResolutionTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Resolve " + file.path().name());
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<FolderOnCursorResolutionTask> FolderOnCursorResolutionTask::run(AsyncTaskContext&,
                                                                                State& state) {
    using Result = AsyncTaskResult<FolderOnCursorResolutionTask>;
    if (state)
        return Result::success(state);
    try {
        // Follows the link first, so the information read describes its target.
        return Result::success(file.canonicalize().readInfo(FileInfoFields::linkedInfo));
    } catch (...) {
        return Result::success(std::nullopt);
    }
}

} // namespace tovra
