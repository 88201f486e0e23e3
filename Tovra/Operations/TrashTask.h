#pragma once

#include "Tovra/Operations/DeleteTask.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace tovra {

// Moves files and folders to the trash one by one. A file whose file system has no trash may be deleted
// permanently instead, by a delete task run step by step inside this one. A file already gone counts as
// moved, unless reportGone is set: then it cannot be accessed, as for a copy.
struct TrashTask {
    enum IgnoredErrors : unsigned {
        unsupportedTrash = 1, // no trash on the file's file system
        trashFailure = 2,     // any other failure to move to the trash
    };
    struct PendingDeletion {
        DeleteTask task;
        DeleteTask::DeleteState state;
    };
    struct TrashState {
        // The next file to move.
        std::size_t index = 0;
        // Files without a trash are deleted permanently without asking.
        bool acceptPermamentDeletion = false;
        unsigned ignored = 0;
        // The permanent deletion under way.
        std::optional<PendingDeletion> pendingDeletion;
    };
    using State = TrashState;
    using Result = std::monostate;

    std::vector<File> files;
    // A file already gone is reported: it was chosen from a list that does not follow the disk.
    bool reportGone = false;

    // The permanent deletion of one file, without progress of its own.
    PendingDeletion nestedDeletion(const File& file) const;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<TrashTask> run(AsyncTaskContext& context, TrashState& state);
    void finish(TrashState& state);

private:
    // One step of the pending deletion; none when it succeeded and the walk goes on.
    std::optional<AsyncTaskResult<TrashTask>> deletionStep(AsyncTaskContext& context,
                                                           TrashState& state) const;
};

} // namespace tovra
