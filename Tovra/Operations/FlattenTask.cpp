/*
 * Collects the files below a folder in steps that can pause. The state variant says where the task
 * stands: run answers at once for Success and Abort, and otherwise passes a Progress, stored or
 * fresh, to walk. That Progress travels by value through walk and back out in a pause or an error
 * callback, carrying the iterator and the list built so far. An iterator left in a Progress state
 * is released by finish.
 */
#include "Tovra/Operations/FlattenTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/ReleaseIterator.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

namespace {

using Entry = RecursiveFileIteratorEntry;

} // namespace

void FlattenTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Analyze Directory Structure");
    context.setSubtitle(dir.path().name());
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<FlattenTask> FlattenTask::run(AsyncTaskContext& context, FlattenState& state) {
    using Result = AsyncTaskResult<FlattenTask>;
    if (auto* success = std::get_if<Success>(&state))
        return Result::success(success->children);
    if (std::holds_alternative<Abort>(state))
        return Result::abort();
    // Moving avoids copying the list, so the old state must not be read for its children or
    // iterator afterwards.
    if (auto* progress = std::get_if<Progress>(&state))
        return walk(context, std::move(*progress));
    // Only New gets here, so this is where a walk starts, both at first and after Retry.
    return walk(context, Progress{dir.walk(), {}, false});
}

AsyncTaskResult<FlattenTask> FlattenTask::walk(AsyncTaskContext& context, Progress progress) const {
    using Result = AsyncTaskResult<FlattenTask>;
    while (auto entry = progress.iterator->next()) {
        switch (entry->kind()) {
        case Entry::Kind::file:
            progress.children.push_back(*entry->file());
            break;
        case Entry::Kind::folder:
        case Entry::Kind::folderPostOrder:
            break;
        case Entry::Kind::folderError: {
            // This break leaves the switch, not the loop: the walk goes on with the next entry.
            if (progress.skipUnreadable)
                break;
            // The copy has its own list but shares the iterator, so skipping continues just after
            // the unreadable folder and keeps the files already found.
            const auto captured = progress;
            return Result::error(std::make_shared<AbortSkipTaskError<FlattenTask>>(
                "Can't analyze directory \"" + locationName(*entry->file()) + "\"", std::nullopt,
                locationPath(*entry->file()), std::make_exception_ptr(*entry->error()), true,
                [captured] { return std::optional<FlattenState>(captured); },
                [captured](bool applyToAll) -> FlattenState {
                    auto next = captured;
                    next.skipUnreadable = next.skipUnreadable || applyToAll;
                    return next;
                }));
        }
        case Entry::Kind::error: {
            // The list is dropped: Retry walks again from the start.
            releaseIterator(progress.iterator);
            return Result::error(std::make_shared<AbortRetryTaskError<FlattenTask>>(
                "Can't analyze directory \"" + locationName(dir) + "\"", std::nullopt, locationPath(dir),
                std::make_exception_ptr(*entry->error()), [] { return std::optional<FlattenState>(); },
                [] { return FlattenState(New{}); }));
        }
        }
        // Asked only after the entry is handled. next() has already consumed it, so pausing before
        // the switch would lose that entry on resuming.
        if (!context.shouldContinue())
            return Result::pause(std::move(progress));
    }
    return Result::success(std::move(progress.children));
}

// The other states hold no iterator, so there is nothing to release for them.
void FlattenTask::finish(FlattenState& state) {
    if (auto* progress = std::get_if<Progress>(&state))
        releaseIterator(progress->iterator);
}

} // namespace tovra
