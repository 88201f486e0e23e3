#pragma once

#include "Tovra/Operations/CopyEntry.h"
#include "Tovra/Operations/DeleteTask.h"
#include "Tovra/Operations/FileCopier.h"
#include "Tovra/Operations/ScanTask.h"
#include "Tovra/TaskErrors/ConflictResolutions.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovra {

// The work of a copy or move: walks each entry's source and recreates it at the target, folders before
// their contents, each file through the file copier; a move first tries each whole entry as one rename,
// and otherwise deletes each source once its copy is complete and durable, folders after their contents.
// Conflicts are settled by the two resolutions of the state; every failure asks (abort, retry, skip,
// apply to all) unless its kind was skipped for all.
struct DoCopyTask {
    enum IgnoredErrors : unsigned {
        access = 1,     // a folder that cannot be listed, or a walk that fails
        copy = 2,       // a file copy or a folder creation
        rename = 4,     // the rename of a moved entry
        delete_ = 8,    // the deletion of a moved source
        intoItself = 16 // an entry whose target lies inside its source
    };

    struct PendingOperation {
        struct CreateDirectory {
            CopyEntry entry;
            FolderExistsResolution folderExists;
        };
        struct CopyFile {
            CopyEntry entry;
            FileExistsResolution fileExists;
        };
        struct CopyFileSuspended {
            CopyEntry entry;
            FileExistsResolution fileExists;
            std::shared_ptr<FileCopierState> copierState;
        };
        struct DeleteFile {
            File file;
            // A moved source whose deletion a pause deferred: it goes only if it is still as its copy
            // found it.
            struct Copied {
                CopyEntry entry;
                FileExistsResolution fileExists;
                FileInfo started;
                std::int64_t bytes = 0;
                // Where the copy went.
                File copy;
            };
            std::optional<Copied> copied;
        };
        struct DeleteEmptyDirectory {
            File file;
        };
        // Removes an existing target before it is replaced; then folder is created (inside a walk), or the
        // entry at index is moved again (a whole entry of a move).
        struct DeleteDirectory {
            DeleteTask task;
            DeleteTask::DeleteState state;
            std::optional<CopyEntry> folder;
        };
        // Walks the entry at index into its existing target folder.
        struct MergeCurrentEntry {};
        // Moves the entry at index again, settling an existing target with these resolutions once.
        struct MoveEntry {
            std::optional<FolderExistsResolution> folderExists;
            std::optional<FileExistsResolution> fileExists;
        };
        std::variant<CreateDirectory, CopyFile, CopyFileSuspended, DeleteFile, DeleteEmptyDirectory,
                     DeleteDirectory, MergeCurrentEntry, MoveEntry>
            value;
    };

    // A folder of the walk whose contents are being written, and what its post-order entry sets: its
    // source's time as the walk reached it (a move empties the source, which changes that), and the bits
    // it was made without (made writable for its owner so that its contents can go in).
    struct FolderInProgress {
        File source;
        std::optional<timespec> modified;
        std::optional<std::uint16_t> mode;
    };

    struct DoCopyState {
        std::vector<CopyEntry> files;
        std::size_t index = 0;
        // Items done, in the scan's unit.
        std::uint64_t count = 0;
        unsigned ignored = 0;
        FolderExistsResolution folderExists = FolderExistsResolution::ask;
        FileExistsResolution fileExists = FileExistsResolution::ask;
        // The open walk of the entry at index.
        std::shared_ptr<RecursiveFileIterator> iterator;
        std::optional<PendingOperation> pending;
        // The walk of the entry at index goes into an existing target folder.
        bool mergingEntry = false;
        // A skipped existing folder: its contents are left out up to its post-order entry.
        std::optional<File> skippedFolder;
        // In a move, a source of this entry was kept (skipped): its folders cannot be emptied.
        bool keptSources = false;
        // Something was left out: a failure or a conflict answered Skip (then or for all), or a file the
        // copier passed over.
        bool leftOut = false;
        // The outermost target folder this entry's walk made anew: nothing below it needs an existence
        // check.
        std::optional<File> newFolder;
        // The open folders of the walk, outermost first.
        std::vector<FolderInProgress> folders;
        // Shared by this task's file copies.
        std::shared_ptr<FileCopierMemo> copierMemo = std::make_shared<FileCopierMemo>();
    };
    using State = DoCopyState;
    using Result = std::monostate;

    ScanTask::ScanResult scanResult;
    std::vector<File> filesToFlush;
    CopyMode mode = CopyMode::copy;
    std::string title;
    std::string subtitle;
    // One plain file: its bytes drive the main progress.
    bool isSingleFile = false;
    // The system calls of the file copies.
    std::shared_ptr<const FileCopierSystemCalls> calls = FileCopierSystemCalls::standard();

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<DoCopyTask> run(AsyncTaskContext& context, DoCopyState& state);
    void finish(DoCopyState& state);
};

} // namespace tovra
