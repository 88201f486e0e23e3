/*
 * Deletes files in phases held in one state variant: a scan gives the total, the deletion walks
 * each file, and a flush ends the task. A step runs the current phase and may go straight on into
 * the next one, while a pause or a question is rewrapped so that the outer task can be resumed
 * from it. Once the deletion has begun, success and abort both pass through the flush, and
 * abortAfterwards remembers which of the two to report. The walk's position lives in a shared
 * iterator inside the state, next to the index, the count and the ignored kinds of error.
 */
#include "Tovra/Operations/DeleteTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/ReleaseIterator.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/CombinedRecursiveFileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/SingleRecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskErrorWrapper.h"
#include "TovraApi/Util/Fatal.h"

namespace tovra {

namespace {

using Entry = RecursiveFileIteratorEntry;

} // namespace

void DoDeleteTask::prepare(AsyncTaskContext& context) {
    if (!showProgress)
        return;
    context.setTitle("Delete");
    context.setProgress(AsyncTaskProgress::determinate(0));
}

AsyncTaskResult<DoDeleteTask> DoDeleteTask::run(AsyncTaskContext& context, DoDeleteState& state) {
    using Result = AsyncTaskResult<DoDeleteTask>;
    while (state.index < files.size()) {
        // A file whose walk ends without a counted entry never reaches the check inside the inner
        // loop, so this one lets a pause take effect between top-level files.
        if (!context.shouldContinue())
            return Result::pause(state);
        const auto& top = files[state.index];
        if (showProgress)
            context.setSubtitle(top.path().name());
        // A state resumed in the middle of a walk brings its iterator along; a new walk starts
        // only after the previous one was released.
        if (!state.iterator)
            state.iterator = top.walk();

        while (auto entry = state.iterator->next()) {
            const auto kind = entry->kind();
            // This is the visit before the contents. The folder can't go while it holds anything,
            // so it waits for its second visit.
            if (kind == Entry::Kind::folder)
                continue;
            if (kind == Entry::Kind::folderError) {
                const bool gone = *entry->error() == POSIXErrors::of<ENOENT>();
                // A folder that vanished meanwhile needs no deleting. With reportGone only the
                // top-level one is still reported: for /a, a missing /a raises the question and a
                // missing /a/b does not.
                if ((state.ignored & access) ||
                    (gone && !(reportGone && entry->file()->path() == top.path())))
                    continue;
                // Copying the state copies only the pointer to the iterator, so the answers go on
                // with the same walk. It is already past this folder, which is why there is no
                // Retry.
                const auto captured = state;
                return Result::error(std::make_shared<AbortSkipTaskError<DoDeleteTask>>(
                    "Can't access \"" + locationName(*entry->file()) + "\"", std::nullopt,
                    locationPath(*entry->file()), std::make_exception_ptr(*entry->error()), true,
                    [captured] { return std::optional<DoDeleteState>(captured); },
                    [captured](bool applyToAll) {
                        auto next = captured;
                        if (applyToAll)
                            next.ignored |= access;
                        return next;
                    }));
            }
            if (kind == Entry::Kind::error) {
                // The walk itself failed and can't go on. Releasing it before the state is
                // captured makes Retry walk the same top-level file from its start.
                releaseIterator(state.iterator);
                // A top-level file already gone counts as deleted, unless it is to be reported.
                const bool gone = *entry->error() == POSIXErrors::of<ENOENT>();
                // Leaving the inner loop leads to the release and the increment below, so the file
                // is passed over without being counted.
                if ((state.ignored & access) || (gone && !reportGone))
                    break;
                const auto captured = state;
                return Result::error(std::make_shared<AbortRetrySkipTaskError<DoDeleteTask>>(
                    (gone ? "Can't access \"" : "Can't process \"") + locationName(top) + "\"", std::nullopt,
                    locationPath(top), std::make_exception_ptr(*entry->error()), true,
                    [captured] { return std::optional<DoDeleteState>(captured); },
                    [captured] { return captured; },
                    [captured](bool applyToAll) {
                        // The captured state still points at the failed file, so Skip has to step
                        // over it: with index 2 the next run starts at 3.
                        auto next = captured;
                        ++next.index;
                        if (applyToAll)
                            next.ignored |= access;
                        return next;
                    }));
            }
            // A file, or a folder after its contents.
            const auto& file = *entry->file();
            if (auto failure = attempt([&] { file.delete_(); })) {
                // An entry already gone has reached the wanted state, and an ignored failure is
                // passed over; both go on to be counted.
                if (!(*failure == POSIXErrors::of<ENOENT>()) && !(state.ignored & deletion)) {
                    const auto captured = state;
                    const auto failed = *entry;
                    return Result::error(std::make_shared<AbortRetrySkipTaskError<DoDeleteTask>>(
                        "Can't delete \"" + locationName(file) + "\"", std::nullopt, locationPath(file),
                        std::make_exception_ptr(*failure), true,
                        [captured] { return std::optional<DoDeleteState>(captured); },
                        [captured, failed] {
                            // The iterator has moved past the failed entry, so Retry puts that
                            // entry in front of the rest: the combined iterator gives it first and
                            // then continues the captured walk.
                            auto next = captured;
                            next.iterator = std::make_shared<CombinedRecursiveFileIterator>(
                                std::make_shared<SingleRecursiveFileIterator>(failed), captured.iterator);
                            return next;
                        },
                        [captured](bool applyToAll) {
                            // The walk is already past the entry, so Skip leaves index and
                            // iterator alone. The entry isn't counted, and the progress may
                            // therefore end below the total.
                            auto next = captured;
                            if (applyToAll)
                                next.ignored |= deletion;
                            return next;
                        }));
                }
            }
            ++state.count;
            if (showProgress) {
                // Without a scanned total there is nothing to take a share of, so the progress
                // stays at zero.
                context.setProgress(scannedCount == 0 ? AsyncTaskProgress::determinate(0)
                                                      : AsyncTaskProgress::item(state.count, scannedCount));
            }
            if (!context.shouldContinue())
                return Result::pause(state);
        }
        // Releasing the iterator before moving on makes the next round start a walk of its own
        // file.
        releaseIterator(state.iterator);
        ++state.index;
    }
    return Result::success();
}

// Releases the walk of a deletion that stopped in the middle of a top-level file.
void DoDeleteTask::finish(DoDeleteState& state) {
    releaseIterator(state.iterator);
}

// The scan inherits showProgress, so a deletion nested in another task stays silent from its first
// step.
DeleteTask::DeleteState DeleteTask::initialState() const {
    return Scanning{ScanTask{files, showProgress}, {}};
}

void DeleteTask::prepare(AsyncTaskContext& context) {
    if (!showProgress)
        return;
    context.setTitle(title);
    context.setProgress(AsyncTaskProgress::indeterminate());
}

// Builds the last phase for a normal end and for an abort alike, since an aborted deletion may
// already have removed files.
DeleteTask::Flushing DeleteTask::startFlush(AsyncTaskContext& context, bool abortAfterwards) const {
    if (showProgress) {
        context.setTitle("Flush");
        context.setProgress(AsyncTaskProgress::determinate(0));
    }
    return Flushing{FlushTask{}, FlushTask::initialState(files), abortAfterwards};
}

// The scan's total becomes the progress total of the deletion, whose first step runs at once
// instead of waiting for another call.
AsyncTaskResult<DeleteTask> DeleteTask::startDeletion(AsyncTaskContext& context,
                                                      std::uint64_t scannedCount) const {
    if (showProgress) {
        context.setTitle("Delete");
        context.setProgress(AsyncTaskProgress::determinate(0));
    }
    return deletionStep(context, Deleting{DoDeleteTask{files, scannedCount, showProgress, reportGone}, {}});
}

// Runs one step of the deletion and translates its outcome: a pause stays in this phase, a
// question is wrapped so that its answer yields an outer result, and both success and abort lead
// to the flush.
AsyncTaskResult<DeleteTask> DeleteTask::deletionStep(AsyncTaskContext& context, Deleting deleting) const {
    using Result = AsyncTaskResult<DeleteTask>;
    auto outcome = deleting.task.run(context, deleting.state);
    // The answer to a question comes after this method has returned, so the handler keeps its own
    // copy of the task. The context is held by pointer and must still exist when the answer
    // arrives.
    auto self = *this;
    auto* sharedContext = &context;
    return std::visit(
        [&](auto&& value) -> Result {
            using Case = std::decay_t<decltype(value)>;
            using Inner = AsyncTaskResult<DoDeleteTask>;
            if constexpr (std::is_same_v<Case, Inner::Pause>) {
                return Result::pause(Deleting{deleting.task, std::move(value.state)});
            } else if constexpr (std::is_same_v<Case, Inner::Error>) {
                const auto task = deleting.task;
                return Result::error(std::make_shared<AsyncTaskErrorWrapper<DoDeleteTask, DeleteTask>>(
                    value.error,
                    [self, task, sharedContext](AsyncTaskFixedResult<DoDeleteTask> fixed) -> Result {
                        if (const auto* pause =
                                fixed.template as<AsyncTaskFixedResult<DoDeleteTask>::Pause>())
                            return Result::pause(Deleting{task, pause->state});
                        // The deletion is finished here because the outer state becomes Flushing,
                        // for which finish does nothing; the walk would otherwise stay unreleased.
                        if (auto* abort = fixed.template as<AsyncTaskFixedResult<DoDeleteTask>::Abort>()) {
                            if (abort->state) {
                                auto state = *abort->state;
                                DoDeleteTask(task).finish(state);
                            }
                            return Result::pause(self.startFlush(*sharedContext, true));
                        }
                        // What remains is an answer that completed the deletion, so the flush ends
                        // in success.
                        return Result::pause(self.startFlush(*sharedContext, false));
                    }));
            } else if constexpr (std::is_same_v<Case, Inner::Abort>) {
                if (value.state)
                    deleting.task.finish(*value.state);
                return Result::pause(startFlush(context, true));
            } else {
                return flushStep(context, startFlush(context, false));
            }
        },
        std::move(outcome.value()));
}

// Runs one step of the flush. The inner task knows nothing of an earlier abort, so abortAfterwards
// is carried into each rebuilt Flushing: an aborted deletion whose flush succeeds still ends as
// aborted.
AsyncTaskResult<DeleteTask> DeleteTask::flushStep(AsyncTaskContext& context, Flushing flushing) const {
    using Result = AsyncTaskResult<DeleteTask>;
    auto outcome = flushing.task.run(context, flushing.state);
    const bool abortAfterwards = flushing.abortAfterwards;
    return std::visit(
        [&](auto&& value) -> Result {
            using Case = std::decay_t<decltype(value)>;
            using Inner = AsyncTaskResult<FlushTask>;
            if constexpr (std::is_same_v<Case, Inner::Pause>) {
                return Result::pause(Flushing{flushing.task, std::move(value.state), abortAfterwards});
            } else if constexpr (std::is_same_v<Case, Inner::Error>) {
                return Result::error(std::make_shared<AsyncTaskErrorWrapper<FlushTask, DeleteTask>>(
                    value.error, [abortAfterwards](AsyncTaskFixedResult<FlushTask> fixed) -> Result {
                        if (const auto* pause = fixed.template as<AsyncTaskFixedResult<FlushTask>::Pause>())
                            return Result::pause(Flushing{FlushTask{}, pause->state, abortAfterwards});
                        if (const auto* abort = fixed.template as<AsyncTaskFixedResult<FlushTask>::Abort>()) {
                            if (abort->state)
                                return Result::abort(Flushing{FlushTask{}, *abort->state, abortAfterwards});
                            return Result::abort();
                        }
                        return abortAfterwards ? Result::abort() : Result::success();
                    }));
            } else if constexpr (std::is_same_v<Case, Inner::Abort>) {
                if (value.state)
                    return Result::abort(Flushing{flushing.task, std::move(*value.state), abortAfterwards});
                return Result::abort();
            } else {
                return abortAfterwards ? Result::abort() : Result::success();
            }
        },
        std::move(outcome.value()));
}

AsyncTaskResult<DeleteTask> DeleteTask::run(AsyncTaskContext& context, DeleteState& state) {
    using Result = AsyncTaskResult<DeleteTask>;
    if (auto* scanning = std::get_if<Scanning>(&state)) {
        auto outcome = scanning->task.run(context, scanning->state);
        if (auto* pause = std::get_if<AsyncTaskResult<ScanTask>::Pause>(&outcome.value()))
            return Result::pause(Scanning{scanning->task, std::move(pause->state)});
        // Nothing has been deleted during the scan, so an abort here ends the task without a
        // flush.
        if (auto* abort = std::get_if<AsyncTaskResult<ScanTask>::Abort>(&outcome.value())) {
            if (abort->state)
                return Result::abort(Scanning{scanning->task, std::move(*abort->state)});
            return Result::abort();
        }
        if (auto* success = std::get_if<AsyncTaskResult<ScanTask>::Success>(&outcome.value()))
            return startDeletion(context, success->result.total);
        // The scan is relied on to pause, abort or succeed; an error from it breaks that rule and
        // has no question to show.
        fatalError("the scan reported an error");
    }
    if (auto* deleting = std::get_if<Deleting>(&state))
        return deletionStep(context, *deleting);
    return flushStep(context, std::get<Flushing>(state));
}

// Only the scan and the deletion have something to release; a state in the flush is left as it is.
void DeleteTask::finish(DeleteState& state) {
    if (auto* scanning = std::get_if<Scanning>(&state))
        scanning->task.finish(scanning->state);
    else if (auto* deleting = std::get_if<Deleting>(&state))
        deleting->task.finish(deleting->state);
}

} // namespace tovra
