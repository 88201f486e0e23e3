/*
 * Asks the first compressor to open the file held in the state as an archive and hands back the
 * root of what it opened, all in one step. Failures become questions: with a compressor the
 * answers are Abort and Retry, and Retry starts again from the same file.
 */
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
    // Shared by both questions; an abort carries no state, since finish has nothing to release.
    const auto abort = [] { return std::optional<File>(); };
    // Tovra has no archive writer of its own: a native plug-in brings one. Without one a retry could only
    // fail again, so Abort is the one choice.
    if (compressors.empty() || !compressors.front())
        return Result::error(std::make_shared<ChoiceTaskError<CreateZipArchiveTask>>(
            "Can't create a ZIP archive", std::nullopt, std::nullopt,
            std::make_exception_ptr(TovraError("generic", GenericErrors::unsupported().code(),
                                               "No archive writer is installed: Compress needs a native "
                                               "plug-in that writes ZIP archives")),
            ChoiceTaskError<CreateZipArchiveTask>::Choices{.onAbort = abort}));
    std::exception_ptr failure;
    try {
        const auto archive = compressors.front()->open(state);
        // A null archive is turned into an exception, so that it reaches the same question as an
        // open that throws.
        if (!archive)
            throw GenericErrors::unknown();
        return Result::success(archive->root());
    } catch (...) {
        failure = std::current_exception();
    }
    return Result::error(std::make_shared<AbortRetryTaskError<CreateZipArchiveTask>>(
        "Can't create a ZIP archive", std::nullopt, std::nullopt, failure, abort, [state] { return state; }));
}

} // namespace tovra
