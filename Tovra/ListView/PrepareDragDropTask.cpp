/*
 * Takes the node fields of the target first, then of each source in list order, and stops at the
 * first source that settles for a copy or fails to read; a move is what remains when the loop runs
 * to its end.
 */
#include "Tovra/ListView/PrepareDragDropTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

void PrepareDragDropTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Prepare Drag&Drop");
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<PrepareDragDropTask> PrepareDragDropTask::run(AsyncTaskContext&, DropState& state) {
    using Result = AsyncTaskResult<PrepareDragDropTask>;
    // Copied because the retry handler keeps it beyond this call and hands back the same sources
    // and target; the abort handler hands back no state.
    const DropState given = state;
    // Call it only inside a catch block: std::current_exception() is null elsewhere.
    const auto failure = [&given](const char* what, const File& file) {
        return Result::error(std::make_shared<AbortRetryTaskError<PrepareDragDropTask>>(
            std::string(what) + " \"" + locationName(file) + "\"", std::nullopt, std::nullopt,
            std::current_exception(), [] { return std::optional<DropState>(); }, [given] { return given; }));
    };

    std::optional<FileInfo> target;
    try {
        target = given.target.readInfo(FileInfoFields::node);
    } catch (...) {
        return failure("Can't access target", given.target);
    }
    if (!target->contains(FileInfoFields::node))
        return Result::success(CopyMode::copy);
    for (const File& source : given.sources) {
        // Compared before the read, so a source on another file system costs no access.
        if (source.fileSystem() != given.target.fileSystem())
            return Result::success(CopyMode::copy);
        std::optional<FileInfo> info;
        try {
            info = source.readInfo(FileInfoFields::node);
        } catch (...) {
            return failure("Can't access source", source);
        }
        if (!info->contains(FileInfoFields::node) || info->deviceId != target->deviceId)
            return Result::success(CopyMode::copy);
    }
    // An empty source list ends here too.
    return Result::success(CopyMode::move);
}

} // namespace tovra
