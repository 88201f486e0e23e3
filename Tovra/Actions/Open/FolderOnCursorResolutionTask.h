#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <optional>

namespace tovra {

// Finds the information of what a symbolic link under the cursor finally points to. A state that holds
// it already (the pane's row data) is the answer without touching the file system; a link that cannot
// be resolved gives none. One step, never fails.
struct FolderOnCursorResolutionTask {
    using State = std::optional<FileInfo>;
    using Result = std::optional<FileInfo>;

    File file;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<FolderOnCursorResolutionTask> run(AsyncTaskContext& context, State& state);
    void finish(State&) {}
};

} // namespace tovra
