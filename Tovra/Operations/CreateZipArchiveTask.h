#pragma once

#include "TovraApi/FileModel/Compressor.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <memory>
#include <vector>

namespace tovra {

// Opens the archive to write in a file (the state) through the first compressor and gives the root of its
// file system. Without a compressor, or when it throws, asks Abort or Retry.
struct CreateZipArchiveTask {
    using State = File;
    using Result = File;

    // The registered compressors, in their order; only the first is used.
    std::vector<std::shared_ptr<Compressor>> compressors;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<CreateZipArchiveTask> run(AsyncTaskContext& context, File& state);
    void finish(File&) {}
};

} // namespace tovra
