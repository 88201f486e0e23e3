/*
 * Runs a copy or move as three inner tasks in turn: scan the sources, copy, then flush the touched
 * files. The state variant tells which phase is under way; each run advances that phase's inner
 * task and wraps its result in this task's own state, which the next run needs. A finished scan
 * goes straight on to the copy, and the copy leads to the flush even when it was aborted. What the
 * flush may not forget, an earlier abort and left-out items, travels in its state until the end.
 */
#include "Tovra/Operations/CopyTask.h"

#include "TovraApi/Tasks/AsyncTaskErrorWrapper.h"
#include "TovraApi/Util/Fatal.h"

namespace tovra {

namespace {

using Outcome = AsyncTaskResult<CopyTask>;

} // namespace

std::pair<CopyTask, CopyTask::CopyState> CopyTask::make(std::vector<CopyEntry> entries, Mode mode,
                                                        unsigned flags, std::optional<std::string> title) {
    // Gathered before entries is moved into the task below.
    std::vector<File> sources;
    for (const auto& entry : entries)
        sources.push_back(entry.source);
    CopyTask task{std::move(entries), mode, flags, title.value_or(mode == Mode::copy ? "Copy" : "Move")};
    return {std::move(task), Scanning{ScanTask{std::move(sources), true}, {}}};
}

void CopyTask::prepare(AsyncTaskContext& context) {
    context.setTitle(title);
    context.setProgress(AsyncTaskProgress::indeterminate());
}

// Turns the scan's result into the copy's task and first state. The scan knows only the sources;
// the targets come from files.
CopyTask::Copying CopyTask::startCopy(AsyncTaskContext& context, const ScanTask::ScanResult& scanned) const {
    DoCopyTask task;
    task.scanResult = scanned;
    for (const auto& entry : files) {
        task.filesToFlush.push_back(entry.target);
        // A move changes the source's place as well as the target's, so both are listed;
        // startFlush picks its files by the same rule.
        if (mode == Mode::move)
            task.filesToFlush.push_back(entry.source);
    }
    task.mode = mode;
    task.title = title;
    task.subtitle = files.empty() ? std::string() : files.front().source.path().name();
    // One scanned item whose number is 1; two items, or one with 5, give false. The size is tested
    // first because front() must not be called on an empty list.
    task.isSingleFile = scanned.files.size() == 1 && scanned.files.front().second == 1;
    task.calls = calls;
    DoCopyTask::DoCopyState state;
    state.files = files;
    // Answers both "already exists" questions in advance; without the flag the state keeps its
    // defaults.
    if (flags & replaceExisting) {
        state.folderExists = FolderExistsResolution::replace;
        state.fileExists = FileExistsResolution::replace;
    }
    context.setTitle(title);
    context.setSubtitle(task.subtitle);
    context.setProgress(AsyncTaskProgress::determinate(0));
    return Copying{std::move(task), std::move(state)};
}

// Builds the flush state without running it. Callers either pass it to flushStep at once or return
// it as a pause for the next run.
CopyTask::Flushing CopyTask::startFlush(AsyncTaskContext& context,
                                        std::optional<std::pair<DoCopyTask, DoCopyTask::DoCopyState>> aborted,
                                        bool abortAfterwards, bool leftOut) const {
    std::vector<File> touched;
    for (const auto& entry : files) {
        touched.push_back(entry.target);
        if (mode == Mode::move)
            touched.push_back(entry.source);
    }
    context.setTitle("Flush");
    context.setProgress(AsyncTaskProgress::determinate(0));
    // Released now: nothing of the aborted copy is needed for the flush.
    if (aborted) {
        aborted->first.finish(aborted->second);
        aborted.reset();
    }
    return Flushing{FlushTask{}, FlushTask::initialState(touched), std::move(aborted), abortAfterwards,
                    leftOut};
}

// Runs the copy once. A pause stays in this phase, while success and abort both go on to the flush
// within the same call, an abort with abortAfterwards set.
Outcome CopyTask::copyStep(AsyncTaskContext& context, Copying copying) const {
    auto outcome = copying.task.run(context, copying.state);
    using Inner = AsyncTaskResult<DoCopyTask>;
    if (auto* pause = std::get_if<Inner::Pause>(&outcome.value()))
        return Outcome::pause(Copying{copying.task, std::move(pause->state)});
    if (auto* error = std::get_if<Inner::Error>(&outcome.value())) {
        // The answer to the error comes after this call has returned, so the closure holds copies
        // of the task and its values. The context is held by address and must still be alive then.
        const auto self = *this;
        const auto task = copying.task;
        const bool leftOut = copying.state.leftOut;
        auto* sharedContext = &context;
        return Outcome::error(std::make_shared<AsyncTaskErrorWrapper<DoCopyTask, CopyTask>>(
            error->error,
            [self, task, leftOut, sharedContext](AsyncTaskFixedResult<DoCopyTask> fixed) -> Outcome {
                using Fixed = AsyncTaskFixedResult<DoCopyTask>;
                // The copy continues on the next run from the state the answer gave.
                if (const auto* pause = fixed.as<Fixed::Pause>())
                    return Outcome::pause(Copying{task, pause->state});
                if (const auto* abort = fixed.as<Fixed::Abort>()) {
                    std::optional<std::pair<DoCopyTask, DoCopyTask::DoCopyState>> aborted;
                    if (abort->state)
                        aborted.emplace(task, *abort->state);
                    // Returned as a pause, so the flush itself begins with the next run and not
                    // inside the answer to the error.
                    return Outcome::pause(self.startFlush(*sharedContext, std::move(aborted), true, leftOut));
                }
                // Neither paused nor aborted: the copy has ended, and the flush decides the
                // result.
                return Outcome::pause(self.startFlush(*sharedContext, std::nullopt, false, leftOut));
            }));
    }
    if (auto* abort = std::get_if<Inner::Abort>(&outcome.value())) {
        std::optional<std::pair<DoCopyTask, DoCopyTask::DoCopyState>> aborted;
        if (abort->state)
            aborted.emplace(copying.task, std::move(*abort->state));
        return flushStep(context, startFlush(context, std::move(aborted), true, copying.state.leftOut));
    }
    return flushStep(context, startFlush(context, std::nullopt, false, copying.state.leftOut));
}

// Runs the flush once, carrying abortAfterwards and leftOut unchanged into every state it returns,
// since flushed needs them at the end.
Outcome CopyTask::flushStep(AsyncTaskContext& context, Flushing flushing) const {
    auto outcome = flushing.task.run(context, flushing.state);
    using Inner = AsyncTaskResult<FlushTask>;
    const bool abortAfterwards = flushing.abortAfterwards;
    const bool leftOut = flushing.leftOut;
    if (auto* pause = std::get_if<Inner::Pause>(&outcome.value()))
        return Outcome::pause(
            Flushing{flushing.task, std::move(pause->state), flushing.abortedCopy, abortAfterwards, leftOut});
    if (auto* error = std::get_if<Inner::Error>(&outcome.value())) {
        const auto self = *this;
        const auto aborted = flushing.abortedCopy;
        // The state as this step left it; its failed mark still counts if the answer to the error
        // ends the flush.
        const auto given = flushing.state;
        return Outcome::error(std::make_shared<AsyncTaskErrorWrapper<FlushTask, CopyTask>>(
            error->error,
            [self, aborted, abortAfterwards, leftOut,
             given](AsyncTaskFixedResult<FlushTask> fixed) -> Outcome {
                using Fixed = AsyncTaskFixedResult<FlushTask>;
                if (const auto* pause = fixed.as<Fixed::Pause>())
                    return Outcome::pause(
                        Flushing{FlushTask{}, pause->state, aborted, abortAfterwards, leftOut});
                if (const auto* abort = fixed.as<Fixed::Abort>()) {
                    if (abort->state)
                        return Outcome::abort(
                            Flushing{FlushTask{}, *abort->state, aborted, abortAfterwards, leftOut});
                    return Outcome::abort();
                }
                // An answer that ends the flush takes the same last decision as a flush without
                // errors.
                return self.flushed(Flushing{FlushTask{}, given, aborted, abortAfterwards, leftOut});
            }));
    }
    if (auto* abort = std::get_if<Inner::Abort>(&outcome.value())) {
        if (abort->state)
            return Outcome::abort(Flushing{flushing.task, std::move(*abort->state), flushing.abortedCopy,
                                           abortAfterwards, leftOut});
        return Outcome::abort();
    }
    return flushed(flushing);
}

// Chooses the final result. An aborted copy ends as an abort even after a complete flush.
// Otherwise left-out items or a failed flush matter only with incompleteFails: one item left out
// gives an abort with the flag and success without it.
Outcome CopyTask::flushed(const Flushing& flushing) const {
    if (flushing.abortAfterwards)
        return Outcome::abort();
    if ((flags & incompleteFails) && (flushing.leftOut || flushing.state.failed))
        return Outcome::abort();
    return Outcome::success();
}

// Picks the phase from the state. After a pause, the returned state must be passed to the next
// call, or the work done so far is lost.
Outcome CopyTask::run(AsyncTaskContext& context, CopyState& state) {
    if (auto* scanning = std::get_if<Scanning>(&state)) {
        auto outcome = scanning->task.run(context, scanning->state);
        if (auto* pause = std::get_if<AsyncTaskResult<ScanTask>::Pause>(&outcome.value()))
            return Outcome::pause(Scanning{scanning->task, std::move(pause->state)});
        if (auto* abort = std::get_if<AsyncTaskResult<ScanTask>::Abort>(&outcome.value())) {
            if (abort->state)
                return Outcome::abort(Scanning{scanning->task, std::move(*abort->state)});
            return Outcome::abort();
        }
        // The first copy step runs in the same call, so no pause comes between scan and copy.
        if (auto* success = std::get_if<AsyncTaskResult<ScanTask>::Success>(&outcome.value()))
            return copyStep(context, startCopy(context, success->result));
        // Pause, abort and success are handled above, so only an error gets here; this task relies
        // on the scan never reporting one.
        fatalError("the scan reported an error");
    }
    if (auto* copying = std::get_if<Copying>(&state))
        return copyStep(context, *copying);
    return flushStep(context, std::get<Flushing>(state));
}

// Passes the release on to the inner task of the phase under way, with the state that phase last
// had.
void CopyTask::finish(CopyState& state) {
    if (auto* scanning = std::get_if<Scanning>(&state)) {
        scanning->task.finish(scanning->state);
    } else if (auto* copying = std::get_if<Copying>(&state)) {
        copying->task.finish(copying->state);
    } else if (auto& aborted = std::get<Flushing>(state).abortedCopy) {
        aborted->first.finish(aborted->second);
        aborted.reset();
    }
}

} // namespace tovra
