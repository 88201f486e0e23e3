#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <memory>
#include <variant>
#include <vector>

namespace tovra {

// Flushes each file system that a copy, move or deletion touched, once; a disk-usage view first measures
// what the task touched in it again. A failed flush asks; a skipped
// one gets one more, forced, attempt at the start of the next step.
struct FlushTask {
    struct FlushState {
        // Still to flush, from the first.
        std::vector<std::shared_ptr<FileSystem>> fileSystems;
        std::shared_ptr<FileSystem> pendingForced;
        // A failed flush is followed by a forced one and otherwise passed over without asking.
        bool skipErrors = false;
        // A flush failed and so did its forced attempt: what was written there may not be in place.
        bool failed = false;
        // Files of disk-usage views that the task wrote, moved or removed: measured again first.
        std::vector<File> recounted;
    };
    using State = FlushState;
    using Result = std::monostate;

    // Every distinct file system of the files (by identity), each once.
    static FlushState initialState(const std::vector<File>& files);

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<FlushTask> run(AsyncTaskContext& context, FlushState& state);
    void finish(FlushState&) {}
};

} // namespace tovra
