#pragma once

#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tovra {

// Opens each archive as a file system through the first contributor that accepts it and collects the
// roots, in the order of the archives. An archive no contributor accepts gives no root.
struct PrepareExtractionTargetTask {
    struct PrepareState {
        // The archive to handle next.
        std::size_t index = 0;
        // Set by skipping a failure for all: later failures pass silently.
        bool skipErrors = false;
        std::vector<File> result;
    };
    using State = PrepareState;
    using Result = std::vector<File>;

    std::vector<std::shared_ptr<FileSystemContributor>> contributors;
    std::vector<CachedFile> files;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<PrepareExtractionTargetTask> run(AsyncTaskContext& context, PrepareState& state);
    // Holds nothing to release: the roots keep their file systems.
    void finish(PrepareState&) {}
};

} // namespace tovra
