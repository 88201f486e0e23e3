#pragma once

#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/UpdateFileSystemOriginRoutine.h"
#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovra {

class FileSystemContributor;
class WeakActionContext;

// Opens a local copy as a file system through the contributor that recognised the file, giving the new
// file system's root. One step; a contributor that throws asks Abort or Retry.
struct OpenFileSystemTask {
    using State = CachedFile;
    using Result = File;

    std::shared_ptr<FileSystemContributor> contributor;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<OpenFileSystemTask> run(AsyncTaskContext& context, CachedFile& state);
    void finish(CachedFile&) {}

    // The registered file-system contributors in registration order, as the core plug-in set them; none
    // before that.
    static std::vector<std::shared_ptr<FileSystemContributor>> registeredContributors();
    static void
    setContributorSource(std::function<std::vector<std::shared_ptr<FileSystemContributor>>()> source);
};

// Opens file as the file system of the first of contributors that accepts it: makes it local through
// caching, then goes on as openCachedFileAsFileSystem. False when none accepts it. Main thread.
bool openAsFileSystem(const File& file,
                      const std::vector<std::shared_ptr<FileSystemContributor>>& contributors,
                      FileCaching& caching, const WeakActionContext& context,
                      const UpdateFileSystemOriginRoutine::Environment& environment);

// Continues a single-file caching of file for contributor: alerts "Can't open <name> as \"<title>\"" on
// failure, else submits OpenFileSystemTask (runImmediately) and mounts its root. Main thread.
void openCachedFileAsFileSystem(FileCaching::Result cached, const WeakActionContext& context,
                                std::shared_ptr<FileSystemContributor> contributor, const File& file,
                                const UpdateFileSystemOriginRoutine::Environment& environment);

// The completion of OpenFileSystemTask: the context's active pane, if still there, loads the root, and the
// root's file system gets the write-back routine of the copy, which removes the copy once done. No root
// (aborted): the copy is removed. Main thread.
void mountFileSystemRoot(const std::optional<File>& root, const WeakActionContext& context,
                         const CachedFile& cached, std::function<void()> deleteCachedFiles,
                         const UpdateFileSystemOriginRoutine::Environment& environment);

} // namespace tovra
