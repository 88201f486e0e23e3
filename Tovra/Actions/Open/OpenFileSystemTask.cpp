/*
 * Shows a file as a browsable file system in three chained steps: a contributor is picked and the
 * file made local, a queued task opens the copy, and the resulting root is loaded into the pane.
 * The callbacks carry the weak context and the environment from step to step. Responsibility for
 * the copy travels with them: without a queue or a root it is deleted, otherwise the write-back
 * routine attached to the new file system takes it over. The contributors come from one
 * process-wide source behind a mutex.
 */
#include "Tovra/Actions/Open/OpenFileSystemTask.h"

#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/DisposableContainer.h"

#include <mutex>

namespace tovra {

namespace {

struct ContributorSource {
    std::mutex mutex;
    std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> source;
};

// A function-local static, so the mutex and source exist on first use whatever order other static
// objects are initialized in.
ContributorSource& contributorSource() {
    static ContributorSource source;
    return source;
}

} // namespace

std::vector<std::shared_ptr<FileSystemContributor>> OpenFileSystemTask::registeredContributors() {
    // The function is copied under the lock and called after its release. A source that itself
    // calls back into these two methods would otherwise block on the mutex, which is not
    // recursive.
    std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> source;
    {
        std::lock_guard lock(contributorSource().mutex);
        source = contributorSource().source;
    }
    return source ? source() : std::vector<std::shared_ptr<FileSystemContributor>>();
}

void OpenFileSystemTask::setContributorSource(
    std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> source) {
    std::lock_guard lock(contributorSource().mutex);
    contributorSource().source = std::move(source);
}

void OpenFileSystemTask::prepare(AsyncTaskContext& context) {
    context.setTitle(contributor->title());
    // Opening is a single call that reports no progress here, so no fraction can be given.
    context.setProgress(AsyncTaskProgress::indeterminate());
}

AsyncTaskResult<OpenFileSystemTask> OpenFileSystemTask::run(AsyncTaskContext& context, CachedFile& state) {
    using Result = AsyncTaskResult<OpenFileSystemTask>;
    context.setSubtitle(state.original.path().name());
    try {
        const auto fileSystem = contributor->open(state);
        return Result::success(fileSystem->get(Path::root()));
    } catch (...) {
        // The first callback returns no state, which ends the task on Abort; the second returns
        // the same copy, so Retry opens the same file again. state is a reference parameter and is
        // captured by value so that the callback doesn't depend on it. current_exception has to be
        // taken inside this handler.
        return Result::error(std::make_shared<AbortRetryTaskError<OpenFileSystemTask>>(
            "Can't initialize a file system for \"" + locationName(state.original) + "\"", std::nullopt,
            locationPath(state.original), std::current_exception(),
            [] { return std::optional<CachedFile>(); }, [state] { return state; }));
    }
}

bool openAsFileSystem(const File& file,
                      const std::vector<std::shared_ptr<FileSystemContributor>>& contributors,
                      FileCaching& caching, const WeakActionContext& context,
                      const UpdateFileSystemOriginRoutine::Environment& environment) {
    // The order of the list decides: if the second and third of three contributors accept the
    // file, the second gets it and the third is not asked.
    for (const auto& contributor : contributors) {
        if (!contributor->canOpen(file))
            continue;
        caching.cacheOne(file, [context, contributor, file, environment](FileCaching::Result cached) {
            openCachedFileAsFileSystem(std::move(cached), context, contributor, file, environment);
        });
        // True says only that a contributor took the file. Caching or opening can still fail
        // later, and the caller is not told through this result.
        return true;
    }
    return false;
}

void openCachedFileAsFileSystem(FileCaching::Result cached, const WeakActionContext& context,
                                std::shared_ptr<FileSystemContributor> contributor, const File& file,
                                const UpdateFileSystemOriginRoutine::Environment& environment) {
    if (cached.error || cached.files.size() != 1) {
        const auto alert =
            Alerts::makeError(cached.error, QString::fromStdString("Can't open " + locationName(file) +
                                                                   " as \"" + contributor->title() + "\""));
        environment.files.runAlert(*alert);
        return;
    }
    const auto queue = environment.files.taskQueue ? environment.files.taskQueue() : nullptr;
    if (!queue) {
        cached.deleteCachedFiles();
        return;
    }
    // Taken out of cached because it is needed twice: as the task's state and, in the callback, as
    // the copy to watch or remove.
    const CachedFile copy = cached.files.front();
    queue->submit(
        OpenFileSystemTask{std::move(contributor)}, copy, {AsyncTaskRunOption::runImmediately()},
        std::function<void(std::optional<File>)>([context, copy, deleteCachedFiles = cached.deleteCachedFiles,
                                                  environment](std::optional<File> root) {
            mountFileSystemRoot(root, context, copy, deleteCachedFiles, environment);
        }));
}

void mountFileSystemRoot(const std::optional<File>& root, const WeakActionContext& context,
                         const CachedFile& cached, std::function<void()> deleteCachedFiles,
                         const UpdateFileSystemOriginRoutine::Environment& environment) {
    if (!root) {
        if (deleteCachedFiles)
            deleteCachedFiles();
        return;
    }
    // A pane that is gone only skips the loading. The routine below is attached all the same,
    // since the file system is open and its copy still has to be written back and removed.
    if (const auto strong = context.toActionContext()) {
        if (const auto model = strong->activePane ? strong->activePane->model() : nullptr)
            model->load(*root);
    }
    // The write-back, and the copy's removal, come with the disposal of the opened file system.
    root->fileSystem()->disposable().add(std::shared_ptr<Disposable>(
        UpdateFileSystemOriginRoutine::make(cached, environment, deleteCachedFiles)));
}

} // namespace tovra
