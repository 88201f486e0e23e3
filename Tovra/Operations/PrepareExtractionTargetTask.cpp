/*
 * Turns archives into the root folders of opened file systems. For each archive, run picks a
 * contributor, opens the archive with it and appends the root to the state, which also keeps the
 * index for pauses and error callbacks. A failed opening asks, unless failures are already being
 * skipped for all.
 */
#include "Tovra/Operations/PrepareExtractionTargetTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

void PrepareExtractionTargetTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Extract");
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<PrepareExtractionTargetTask> PrepareExtractionTargetTask::run(AsyncTaskContext& context,
                                                                              PrepareState& state) {
    using Result = AsyncTaskResult<PrepareExtractionTargetTask>;
    for (; state.index < files.size(); ++state.index) {
        if (!context.shouldContinue())
            return Result::pause(state);
        const auto& archive = files[state.index];
        std::shared_ptr<FileSystemContributor> chosen;
        // The order of contributors is their priority: the search stops at the first match, and a
        // later one is not tried even if opening fails.
        for (const auto& contributor : contributors) {
            if (contributor->canOpen(archive.original)) {
                chosen = contributor;
                break;
            }
        }
        if (!chosen)
            continue;
        std::exception_ptr failure;
        try {
            // The root is appended only once opening has succeeded, so a failure leaves the result
            // as it was and a retry cannot add the archive twice.
            state.result.push_back(chosen->open(archive)->root());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || state.skipErrors)
            continue;
        const auto captured = state;
        return Result::error(std::make_shared<AbortRetrySkipTaskError<PrepareExtractionTargetTask>>(
            "Can't extract \"" + locationName(archive.original) + "\"", std::nullopt,
            locationPath(archive.original), failure, true, [] { return std::optional<PrepareState>(); },
            [captured] { return captured; },
            [captured](bool applyToAll) {
                // Skipping moves one past the failed archive: a failure at index 0 resumes at 1,
                // with the roots collected so far.
                auto next = captured;
                ++next.index;
                next.skipErrors = applyToAll;
                return next;
            }));
    }
    // Can hold fewer roots than there are archives, so positions in the two lists need not match.
    return Result::success(state.result);
}

} // namespace tovra
