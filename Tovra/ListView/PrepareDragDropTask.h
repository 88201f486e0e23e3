#pragma once

#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <vector>

namespace tovra {

// Decides whether dropped files are moved or copied into a folder: moved only when every one lies on the
// target's file-system object and on its device. Reads only the node fields; a target or source that
// cannot be read asks to abort or retry.
struct PrepareDragDropTask {
    struct DropState {
        std::vector<File> sources;
        File target;
    };
    using State = DropState;
    using Result = CopyMode;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<PrepareDragDropTask> run(AsyncTaskContext& context, DropState& state);
    void finish(DropState&) {}
};

} // namespace tovra
