/*
 * Counts files and folders source by source and hands back the counts with their total. run keeps
 * its place in the state, the open walk included, so that it can pause between two entries and go
 * on from there. finish closes a walk that is still open when the task ends.
 */
#include "Tovra/Operations/ScanTask.h"

#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

namespace {

ScanTask::ScanResult resultOf(const ScanTask::ScanState& state) {
    ScanTask::ScanResult result{state.result, 0};
    for (const auto& [file, count] : state.result)
        result.total += count;
    return result;
}

} // namespace

void ScanTask::prepare(AsyncTaskContext& context) {
    if (!showProgress)
        return;
    context.setTitle("Scan");
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<ScanTask> ScanTask::run(AsyncTaskContext& context, ScanState& state) {
    while (state.index < files.size()) {
        const auto& source = files[state.index];
        // An iterator still held belongs to a paused walk: opening a new one would count the
        // source from the start again.
        if (!state.iterator) {
            state.iterator = source.walkKinds();
            state.pendingCount = 0;
        }
        if (showProgress)
            context.setSubtitle(source.path().name());
        while (auto entry = state.iterator->next()) {
            const auto kind = entry->kind();
            if (kind == RecursiveFileIteratorEntry::Kind::file ||
                kind == RecursiveFileIteratorEntry::Kind::folder)
                ++state.pendingCount;
            // Asked after the entry is counted: the iterator is already past it, so a resumed run
            // neither repeats nor loses it.
            if (!context.shouldContinue())
                return AsyncTaskResult<ScanTask>::pause(state);
        }
        state.iterator->dispose();
        state.iterator.reset();
        state.result.emplace_back(source, state.pendingCount);
        state.pendingCount = 0;
        ++state.index;
    }
    return AsyncTaskResult<ScanTask>::success(resultOf(state));
}

void ScanTask::finish(ScanState& state) {
    if (state.iterator) {
        state.iterator->dispose();
        state.iterator.reset();
    }
}

} // namespace tovra
