#include "Tovra/Operations/CreateZipArchiveTask.h"

#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/GenericErrors.h"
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
        if (compressors.empty() || !compressors.front())
            throw GenericErrors::unknown();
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
