#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <memory>
#include <variant>
#include <vector>

namespace tovra {

// Walks a folder tree and collects every file at any depth, in walk order, into one list; folders
// never appear in it.
struct FlattenTask {
    struct New {};
    struct Progress {
        std::shared_ptr<RecursiveFileIterator> iterator;
        std::vector<File> children;
        // Set by skipping an unreadable folder for all: later ones pass silently.
        bool skipUnreadable = false;
    };
    struct Success {
        std::vector<File> children;
    };
    struct Abort {};
    using FlattenState = std::variant<New, Progress, Success, Abort>;
    using State = FlattenState;
    using Result = std::vector<File>;

    File dir;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<FlattenTask> run(AsyncTaskContext& context, FlattenState& state);
    void finish(FlattenState& state);

private:
    AsyncTaskResult<FlattenTask> walk(AsyncTaskContext& context, Progress progress) const;
};

} // namespace tovra
