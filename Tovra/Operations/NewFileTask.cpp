/*
 * Creates an item by walking its path from the root, one component at a time. run makes the
 * missing folders on the way and hands the last component to makeFolder or makeFile, which both
 * accept an item that is already there. Because of that, a resumed or retried run can simply start
 * from the first component again. Any other failure stops the walk and offers a retry.
 */
#include "Tovra/Operations/NewFileTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileInfoFields.h"

#include <algorithm>

namespace tovra {

namespace {

constexpr std::uint16_t folderMode = 040755;
constexpr std::uint16_t fileMode = 0644;

// A folder already at the path counts as made; anything else there is a failure.
void makeFolder(const File& file) {
    if (auto failure = attempt([&] { file.makeFolder(folderMode); })) {
        // The type is read only after EEXIST. A plain file in the way therefore rethrows EEXIST,
        // and other errors pass on unchanged.
        if (!(*failure == POSIXErrors::of<EEXIST>()) || !file.readInfo(FileInfoFields::mode).isFolder())
            throw *failure;
    }
}

// Exclusive, so that an existing file keeps its content; it then counts as made.
void makeFile(const File& file) {
    std::unique_ptr<FileOutputStream> stream;
    if (auto failure = attempt([&] {
            stream = file.openOutputStream(FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive,
                                           fileMode);
        })) {
        if (*failure == POSIXErrors::of<EEXIST>())
            return;
        throw *failure;
    }
    // Outside the attempt above, so a failing close reaches run and is reported as a failure to
    // create the file.
    stream->close();
}

} // namespace

void NewFileTask::prepare(AsyncTaskContext& context) {
    context.setTitle(isFolder ? "New Folder" : "New File");
    context.setProgress(AsyncTaskProgress::determinate(0));
}

AsyncTaskResult<NewFileTask> NewFileTask::run(AsyncTaskContext& context, State& state) {
    using Result = AsyncTaskResult<NewFileTask>;
    const auto count = pathComponents.size();
    // Also covers an empty component list, which has nothing to make.
    if (state >= count)
        return Result::success();
    const auto rootPath = fileSystem->root().path();
    auto path = Path::root();
    // Starts at 0 whatever the state, because path must be rebuilt. After a pause at 2 in a/b/c, a
    // and b are found in place and c is made.
    for (std::size_t i = 0; i < count; ++i) {
        if (!context.shouldContinue())
            return Result::pause(i);
        const auto& component = pathComponents[i];
        path = path.resolve(component);
        const auto file = fileSystem->get(path);
        // The root of the file system is taken as present and never created.
        if (path == rootPath)
            continue;
        context.setSubtitle(component);
        const bool last = i + 1 == count;
        auto failure = attempt([&] {
            if (last) {
                if (isFolder)
                    makeFolder(file);
                else
                    makeFile(file);
            } else if (!file.exists()) {
                // makeFolder also copes with a folder that appears between the exists check and
                // this call.
                makeFolder(file);
            } else {
                // Leaves only the lambda, with no failure, so the loop goes on to the next
                // component; the progress is not moved for a folder already there.
                return;
            }
            context.setProgress(AsyncTaskProgress::item(i + 1, count));
        });
        if (failure) {
            // Never falls below the state given: failing at 1 with state 2 hands back 2. Both are
            // below count, so the retry does walk again.
            const auto retryState = std::max(i, state);
            return Result::error(std::make_shared<AbortRetryTaskError<NewFileTask>>(
                "Can't create \"" + component + "\"", std::nullopt, locationPath(file),
                std::make_exception_ptr(*failure), [] { return std::optional<State>(); },
                [retryState] { return retryState; }));
        }
    }
    return Result::success();
}

} // namespace tovra
