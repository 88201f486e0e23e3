#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <memory>
#include <string>

namespace tovra {

// Creates an empty file in the local file system's caches folder, named prefix, a fresh UUID and postfix.
// One step; a failure asks Abort or Retry.
struct CreateTempFileTask {
    struct TempFileName {
        std::string prefix;
        std::string postfix;
    };
    using State = TempFileName;
    using Result = File;

    // The file system whose caches folder gets the file: the framework's local one unless a test says.
    std::shared_ptr<LocalFileSystem> fileSystem;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<CreateTempFileTask> run(AsyncTaskContext& context, TempFileName& state);
    void finish(TempFileName&) {}
};

} // namespace tovra
