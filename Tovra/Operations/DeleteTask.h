#pragma once

#include "Tovra/Operations/FlushTask.h"
#include "Tovra/Operations/ScanTask.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovra {

// The deletion phase: each top-level file depth first, every file before its folder and every folder
// after its contents. A file already gone counts as deleted, unless it is a top-level file and reportGone
// is set: then it cannot be accessed, as for a copy.
struct DoDeleteTask {
    enum IgnoredErrors : unsigned {
        access = 1,   // a folder that cannot be read, or a walk that fails
        deletion = 2, // an entry that cannot be deleted
    };
    struct DoDeleteState {
        std::size_t index = 0;
        std::uint64_t count = 0;
        unsigned ignored = 0;
        // The walk of the top-level file at index.
        std::shared_ptr<RecursiveFileIterator> iterator;
    };
    using State = DoDeleteState;
    using Result = std::monostate;

    std::vector<File> files;
    // The progress total.
    std::uint64_t scannedCount = 0;
    // Reports title, subtitle and progress; a deletion nested in another task does not.
    bool showProgress = true;
    // A top-level file already gone is reported: it was chosen from a list that does not follow the disk.
    bool reportGone = false;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<DoDeleteTask> run(AsyncTaskContext& context, DoDeleteState& state);
    void finish(DoDeleteState& state);
};

// Deletes files and whole folders permanently: counts them, deletes them, flushes the file systems.
struct DeleteTask {
    struct Scanning {
        ScanTask task;
        ScanTask::ScanState state;
    };
    struct Deleting {
        DoDeleteTask task;
        DoDeleteTask::DoDeleteState state;
    };
    struct Flushing {
        FlushTask task;
        FlushTask::FlushState state;
        // Ends as aborted once flushed.
        bool abortAfterwards = false;
    };
    using DeleteState = std::variant<Scanning, Deleting, Flushing>;
    using State = DeleteState;
    using Result = std::monostate;

    std::vector<File> files;
    std::string title = "Delete";
    bool showProgress = true;
    // As DoDeleteTask::reportGone.
    bool reportGone = false;

    // The scan of the same files.
    DeleteState initialState() const;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<DeleteTask> run(AsyncTaskContext& context, DeleteState& state);
    void finish(DeleteState& state);

private:
    AsyncTaskResult<DeleteTask> startDeletion(AsyncTaskContext& context, std::uint64_t scannedCount) const;
    AsyncTaskResult<DeleteTask> deletionStep(AsyncTaskContext& context, Deleting deleting) const;
    Flushing startFlush(AsyncTaskContext& context, bool abortAfterwards) const;
    AsyncTaskResult<DeleteTask> flushStep(AsyncTaskContext& context, Flushing flushing) const;
};

} // namespace tovra
