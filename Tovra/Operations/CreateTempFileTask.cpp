/*
 * Makes one temporary file in a single step: the state holds nothing but the name parts, so a
 * Retry hands the same pair back and the next run simply asks the file system again.
 */
#include "Tovra/Operations/CreateTempFileTask.h"

#include "Tovra/TaskErrors/TaskErrors.h"

namespace tovra {

void CreateTempFileTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Create temporary file");
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<CreateTempFileTask> CreateTempFileTask::run(AsyncTaskContext&, TempFileName& state) {
    using Result = AsyncTaskResult<CreateTempFileTask>;
    const auto& local = fileSystem ? fileSystem : localFileSystem();
    try {
        return Result::success(local->createTempFile(state.prefix, state.postfix));
    } catch (...) {
        // Abort carries no state, because a failed creation leaves nothing for finish to release.
        return Result::error(std::make_shared<AbortRetryTaskError<CreateTempFileTask>>(
            "Can't create a temporary file", std::nullopt, std::nullopt, std::current_exception(),
            [] { return std::optional<TempFileName>(); }, [state] { return state; }));
    }
}

} // namespace tovra
