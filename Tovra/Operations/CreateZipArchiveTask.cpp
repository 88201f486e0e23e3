#include "Tovra/Operations/CreateZipArchiveTask.h"

#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

void CreateZipArchiveTask::prepare(AsyncTaskContext& context) {
    context.setTitle("Create Zip Archive");
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<CreateZipArchiveTask> CreateZipArchiveTask::run(AsyncTaskContext&, File& state) {
    using Result = AsyncTaskResult<CreateZipArchiveTask>;
    std::exception_ptr failure;
    try {
        // Tovra has no archive writer of its own: a native plug-in brings one.
        if (compressors.empty() || !compressors.front())
            throw TovraError("generic", GenericErrors::unsupported().code(),
                             "No archive writer is installed: Compress needs a native plug-in that writes "
                             "ZIP archives");
        const auto archive = compressors.front()->open(state);
        if (!archive)
            throw GenericErrors::unknown();
        return Result::success(archive->root());
    } catch (...) {
        failure = std::current_exception();
    }
    return Result::error(std::make_shared<AbortRetryTaskError<CreateZipArchiveTask>>(
        "Can't create a ZIP archive", std::nullopt, std::nullopt, failure,
        [] { return std::optional<File>(); }, [state] { return state; }));
}

} // namespace tovra
