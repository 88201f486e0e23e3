#include "Tovra/Operations/InventNameForCopyTask.h"

#include "Tovra/Operations/CopyNames.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

void InventNameForCopyTask::prepare(AsyncTaskContext& context) {
    context.setTitle(title);
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<InventNameForCopyTask> InventNameForCopyTask::run(AsyncTaskContext& context,
                                                                  InventState& state) {
    using Result = AsyncTaskResult<InventNameForCopyTask>;
    for (; state.index < files.size(); ++state.index) {
        if (!context.shouldContinue())
            return Result::pause(state);
        const auto& file = files[state.index];
        bool isFolder = false;
        attempt([&] {
            const auto info = file.readInfo(FileInfoFields::mode);
            isFolder = info.contains(FileInfoFields::mode) && info.isFolder();
        });
        std::optional<File> invented;
        attempt([&] { invented = inventCopyName(file, isCopy, !isFolder); });
        if (invented) {
            state.result.push_back({file, *invented});
            continue;
        }
        if (state.skipErrors)
            continue;
        const auto name = file.path().name();
        const auto captured = state;
        return Result::error(std::make_shared<AbortSkipTaskError<InventNameForCopyTask>>(
            "Can't invent target name \"" + name + "\"",
            "Failed to invent the new file name for \"" + name + "\".", file.path(), nullptr, true,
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
