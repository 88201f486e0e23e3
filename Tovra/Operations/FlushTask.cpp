/*
 * Flushes a set of file systems after first letting disk-usage views measure changed items again.
 * initialState builds both work lists from the files, and run uses them in a fixed order:
 * recounts, then a forced flush left over from a skip, then the ordinary flushes. A failure in the
 * last group either asks or, once errors are skipped for all, is followed directly by a forced
 * flush. The failed flag is carried from state to state.
 */
#include "Tovra/Operations/FlushTask.h"

#include "Tovra/FileSystems/DiskUsageFileSystem.h"
#include "Tovra/TaskErrors/TaskErrors.h"

#include <algorithm>

namespace tovra {

FlushTask::FlushState FlushTask::initialState(const std::vector<File>& files) {
    FlushState state;
    for (const auto& file : files) {
        // Shared pointers compare by address, so three files on two file system objects give two
        // entries, in order of first appearance.
        if (std::find(state.fileSystems.begin(), state.fileSystems.end(), file.fileSystem()) ==
            state.fileSystems.end())
            state.fileSystems.push_back(file.fileSystem());
        // Every disk-usage view that lists the place, whether the task wrote through it or not.
        const auto* view = dynamic_cast<const DiskUsageFileSystem*>(file.fileSystem().get());
        // Views are looked up by the file system beneath them, so a file reached through a view is
        // first traced to what that view shows.
        const auto& written = view ? view->underlyingRoot().fileSystem() : file.fileSystem();
        if (!written)
            continue;
        for (const auto& holding : DiskUsageFileSystem::viewsHolding(*written, file.path()))
            state.recounted.push_back(holding->get(file.path()));
    }
    return state;
}

void FlushTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Flush");
    context.setProgress(AsyncTaskProgress::determinate(0));
}

AsyncTaskResult<FlushTask> FlushTask::run(AsyncTaskContext& context, FlushState& state) {
    using Result = AsyncTaskResult<FlushTask>;
    // The copy engine writes to the disk past the view's own calls: the view measures the items again.
    for (const File& file : state.recounted)
        attempt([&] { static_cast<DiskUsageFileSystem&>(*file.fileSystem()).recount(file.path()); });
    // Cleared before the state is copied below, so that a pause, retry or skip does not measure
    // again.
    state.recounted.clear();
    if (state.pendingForced && attempt([&] { state.pendingForced->flush(true); }))
        state.failed = true;
    const FlushState given = state;
    for (std::size_t i = 0; i < given.fileSystems.size(); ++i) {
        if (!context.shouldContinue()) {
            auto rest = given;
            // The copy dates from before the loop; a forced flush that failed since then is
            // recorded only in state.
            rest.failed = state.failed;
            return Result::pause(std::move(rest));
        }
        const auto& fileSystem = given.fileSystems[i];
        try {
            fileSystem->flush(false);
        } catch (...) {
            const auto error = std::current_exception();
            if (given.skipErrors) {
                if (attempt([&] { fileSystem->flush(true); }))
                    state.failed = true;
                continue;
            }
            return Result::error(std::make_shared<AbortRetrySkipTaskError<FlushTask>>(
                "Can't flush file system \"" + fileSystem->name() + "\"", std::nullopt, std::nullopt, error,
                true, [] { return std::optional<FlushState>(); }, [given] { return given; },
                [given = state, i](bool applyToAll) {
                    FlushState next;
                    next.failed = given.failed;
                    // With A, B and C and a failure at B (i = 1), the next state lists only C and
                    // holds B as pendingForced. If the last one fails the list is empty, but the
                    // forced attempt still runs.
                    next.fileSystems.assign(given.fileSystems.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                            given.fileSystems.end());
                    next.pendingForced = given.fileSystems[i];
                    next.skipErrors = applyToAll;
                    return next;
                }));
        }
    }
    return Result::success();
}

} // namespace tovra
