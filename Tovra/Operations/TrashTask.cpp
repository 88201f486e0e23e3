/*
 * Moves files to the trash in order and turns failures into questions whose answers are new states
 * to run from. Where permanent deletion is accepted, a nested DeleteTask goes into the state and
 * index moves past its file at once; run then drives that deletion through deletionStep before it
 * touches the next file. Pauses, errors and aborts of the nested task come out as this task's own,
 * with the deletion's state wrapped in the trash state.
 */
#include "Tovra/Operations/TrashTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskErrorWrapper.h"

namespace tovra {

namespace {

// An error's Skip: the state past the current file; with "apply to all", the same kind of failure is passed
// over from then on.
auto skipping(const TrashTask::TrashState& state, TrashTask::IgnoredErrors kind) {
    // The state is captured by value because the answer may come after run has returned. Skipping
    // at index 4 gives index 5; "apply to all" adds the bit, so 1 already set and 2 added make 3.
    return [state, kind](bool applyToAll) {
        auto next = state;
        ++next.index;
        if (applyToAll)
            next.ignored |= kind;
        return next;
    };
}

} // namespace

TrashTask::PendingDeletion TrashTask::nestedDeletion(const File& file) const {
    DeleteTask task{{file}, "Delete", false, reportGone};
    // The state is taken from the task before the task is moved into the result.
    auto state = task.initialState();
    return {std::move(task), std::move(state)};
}

void TrashTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Move to Trash");
    context.setProgress(AsyncTaskProgress::determinate(0));
}

std::optional<AsyncTaskResult<TrashTask>> TrashTask::deletionStep(AsyncTaskContext& context,
                                                                  TrashState& state) const {
    using Result = AsyncTaskResult<TrashTask>;
    auto pending = std::move(*state.pendingDeletion);
    // A moved-from optional still holds a value, so it is emptied by hand. From here on state
    // means "no deletion", and a deletion comes back into it only through with.
    state.pendingDeletion.reset();
    auto outcome = pending.task.run(context, pending.state);
    // The trash state with the deletion's state, or with none.
    const auto with = [](TrashState trash, const DeleteTask& task,
                         std::optional<DeleteTask::DeleteState> inner) {
        if (inner)
            trash.pendingDeletion = PendingDeletion{task, std::move(*inner)};
        return trash;
    };
    return std::visit(
        [&](auto&& value) -> std::optional<Result> {
            using Case = std::decay_t<decltype(value)>;
            using Inner = AsyncTaskResult<DeleteTask>;
            if constexpr (std::is_same_v<Case, Inner::Pause>) {
                // The next run finds the deletion in the state and carries on with it, instead of
                // trying the trash again for the same file.
                return Result::pause(with(state, pending.task, std::move(value.state)));
            } else if constexpr (std::is_same_v<Case, Inner::Error>) {
                // Copies, since the wrapper's function can run after this method has returned and
                // its locals are gone. The captured state holds no deletion, and its index is
                // already past the file.
                const auto captured = state;
                const auto task = pending.task;
                return Result::error(std::make_shared<AsyncTaskErrorWrapper<DeleteTask, TrashTask>>(
                    value.error, [captured, task, with](AsyncTaskFixedResult<DeleteTask> fixed) -> Result {
                        using Fixed = AsyncTaskFixedResult<DeleteTask>;
                        if (const auto* pause = fixed.template as<Fixed::Pause>())
                            return Result::pause(with(captured, task, pause->state));
                        if (const auto* abort = fixed.template as<Fixed::Abort>())
                            return Result::abort(with(captured, task, abort->state));
                        // Neither paused nor aborted, the deletion has nothing left to resume: the
                        // trash state alone goes on with the next file.
                        return Result::pause(captured);
                    }));
            } else if constexpr (std::is_same_v<Case, Inner::Abort>) {
                return Result::abort(with(state, pending.task, std::move(value.state)));
            } else {
                // index was raised when the deletion was set up, so it already counts this file:
                // after deleting the first of three this reports item 1 of 3.
                context.setProgress(AsyncTaskProgress::item(state.index, files.size()));
                return std::nullopt;
            }
        },
        std::move(outcome.value()));
}

AsyncTaskResult<TrashTask> TrashTask::run(AsyncTaskContext& context, TrashState& state) {
    using Result = AsyncTaskResult<TrashTask>;
    const auto count = files.size();
    for (;;) {
        // Set either by a resumed or answered state or by the loop below in the previous round. It
        // comes before the test of index, because for the last file index already equals count
        // while the deletion is still to be done.
        if (state.pendingDeletion) {
            if (auto result = deletionStep(context, state))
                return std::move(*result);
        }
        const auto passOver = [&] {
            ++state.index;
            context.setProgress(AsyncTaskProgress::item(state.index, count));
        };
        bool deleting = false;
        while (state.index < count && !deleting) {
            const auto& file = files[state.index];
            const auto name = file.path().name();
            context.setSubtitle(name);
            // Asked before the file is touched, so the paused state's index names a file that is
            // still to be moved.
            if (!context.shouldContinue())
                return Result::pause(state);
            const auto failure = attempt([&] { file.moveToTrash(); });
            if (!failure) {
                passOver();
                continue;
            }
            if (*failure == GenericErrors::unsupported()) {
                // Consent to delete is tested before the skip bit, so it wins when both are set.
                if (state.acceptPermamentDeletion) {
                    state.pendingDeletion = nestedDeletion(file);
                    // Raised before the deletion runs: deletionStep and its error answers rely on
                    // index being past the file. The flag then ends the inner loop, and the outer
                    // one starts the deletion.
                    ++state.index;
                    deleting = true;
                    continue;
                }
                if (state.ignored & unsupportedTrash) {
                    passOver();
                    continue;
                }
                const auto captured = state;
                return Result::error(std::make_shared<TrashUnsupportedTaskError<TrashTask>>(
                    name, true, [] { return std::optional<TrashState>(); },
                    [captured, file, self = *this](bool applyToAll) {
                        // The answer "delete" works on copies of the state, the file and the task,
                        // so it does not depend on this run still being there. The file is deleted
                        // whether or not the answer applies to all; that choice just decides
                        // whether later files without a trash are asked about.
                        auto next = captured;
                        ++next.index;
                        next.acceptPermamentDeletion = applyToAll;
                        next.pendingDeletion = self.nestedDeletion(file);
                        return next;
                    },
                    skipping(captured, unsupportedTrash)));
            }
            const bool gone = *failure == POSIXErrors::of<ENOENT>();
            // One bit covers a missing file and other failures alike: "apply to all" given for
            // either silences both.
            if ((gone && !reportGone) || (state.ignored & trashFailure)) {
                passOver();
                continue;
            }
            // A missing file gets a question without Retry; the other failures below offer it, and
            // Retry returns the captured state unchanged, so the same file is tried again.
            if (gone) {
                const auto captured = state;
                return Result::error(std::make_shared<AbortSkipTaskError<TrashTask>>(
                    "Can't access \"" + name + "\"", std::nullopt, locationPath(file),
                    std::make_exception_ptr(*failure), true, [] { return std::optional<TrashState>(); },
                    skipping(captured, trashFailure)));
            }
            const auto captured = state;
            return Result::error(std::make_shared<AbortRetrySkipTaskError<TrashTask>>(
                "Can't move \"" + name + "\" to the Trash", std::nullopt, std::nullopt,
                std::make_exception_ptr(*failure), true, [] { return std::optional<TrashState>(); },
                [captured] { return captured; }, skipping(captured, trashFailure)));
        }
        // Without a deletion set up, the inner loop can end here just by running out of files; an
        // empty list succeeds at once.
        if (!deleting)
            return Result::success();
    }
}

void TrashTask::finish(TrashState& state) {
    // A deletion still under way has a state of its own, which its own task has to finish.
    if (state.pendingDeletion)
        state.pendingDeletion->task.finish(state.pendingDeletion->state);
}

} // namespace tovra
