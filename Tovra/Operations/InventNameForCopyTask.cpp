/*
 * Pairs each wanted file with a free name, one file per loop turn. run first reads the file afresh
 * to learn whether it is a folder, then has inventCopyName look for a name, and appends the pair
 * to the state. The state carries the index and the pairs found so far, so a pause or a skipped
 * error continues without repeating finished files.
 */
#include "Tovra/Operations/InventNameForCopyTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Operations/CopyNames.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <cerrno>

namespace tovra {

void InventNameForCopyTask::prepare(AsyncTaskContext& context) {
    context.setTitle(title);
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<InventNameForCopyTask> InventNameForCopyTask::run(AsyncTaskContext& context,
                                                                  InventState& state) {
    using Result = AsyncTaskResult<InventNameForCopyTask>;
    for (; state.index < files.size(); ++state.index) {
        // Checked before the file is touched, so the paused index still points at a file that has
        // yet to be handled.
        if (!context.shouldContinue())
            return Result::pause(state);
        const auto& file = files[state.index];
        // Stays false when the mode is unknown or the read fails, and the name is then invented as
        // for a file.
        bool isFolder = false;
        // Read afresh, never from the record the listing attached: the file may be gone since.
        const auto unreadable = attempt([&] {
            const File fresh = file.fileSystem()->get(file.path());
            const auto info = fresh.readInfo(FileInfoFields::mode);
            isFolder = info.contains(FileInfoFields::mode) && info.isFolder();
            // Reading the information need not fail for a missing file, so absence is turned into
            // an error explicitly.
            if (isCopy && !fresh.exists())
                throw POSIXErrors::of<ENOENT>();
        });
        // A copy's source that is gone (or cannot be read) has no copy name: an unused name would be its
        // own, a copy onto itself.
        if (isCopy && unreadable) {
            // The loop itself advances the index, so the file is dropped without an entry.
            if (state.skipErrors)
                continue;
            return Result::error(std::make_shared<AbortSkipTaskError<InventNameForCopyTask>>(
                "Can't access \"" + locationName(file) + "\"", std::nullopt, locationPath(file),
                std::make_exception_ptr(*unreadable), true, [] { return std::optional<InventState>(); },
                [captured = state](bool applyToAll) {
                    // The callback works on a copy of the state: a failure at index 2 resumes at 3
                    // with the earlier pairs intact. Without the increment the same file would
                    // fail again.
                    auto next = captured;
                    ++next.index;
                    next.skipErrors = applyToAll;
                    return next;
                }));
        }
        std::optional<File> invented;
        // The error is discarded on purpose: a throw and an empty answer both leave invented unset
        // and are treated alike below.
        attempt([&] { invented = inventCopyName(file, isCopy, !isFolder); });
        if (invented) {
            state.result.push_back({file, *invented});
            continue;
        }
        if (state.skipErrors)
            continue;
        const auto name = file.path().name();
        const auto captured = state;
        // No underlying exception is passed, since the lack of a name may have come without one.
        return Result::error(std::make_shared<AbortSkipTaskError<InventNameForCopyTask>>(
            "Can't invent target name \"" + name + "\"",
            "Failed to invent the new file name for \"" + name + "\".", locationPath(file), nullptr, true,
            [] { return std::optional<InventState>(); },
            [captured](bool applyToAll) {
                auto next = captured;
                ++next.index;
                next.skipErrors = applyToAll;
                return next;
            }));
    }
    return Result::success(state.result);
}

} // namespace tovra
