#pragma once

#include "Tovra/FileSystems/DiskUsageNode.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tovra {

// Walks a folder tree once and sums the sizes of its files per folder. The result has one level more
// than the folder: its root holds the total and one child, named after the folder, with the folder's
// own tree. Only folders are kept.
struct AnalyzeDiskUsageTask {
    // A folder whose walk is under way, with the sizes gathered so far.
    struct StackItem {
        std::string name;
        DiskUsageNode node;
    };
    struct New {};
    struct Progress {
        std::shared_ptr<RecursiveFileIterator> iterator;
        std::vector<StackItem> stack;
    };
    struct Success {
        DiskUsageNode tree;
    };
    struct Abort {};
    using AnalyzeDiskUsageState = std::variant<New, Progress, Success, Abort>;
    using State = AnalyzeDiskUsageState;
    using Result = DiskUsageNode;

    File dir;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<AnalyzeDiskUsageTask> run(AsyncTaskContext& context, AnalyzeDiskUsageState& state);
    void finish(AnalyzeDiskUsageState& state);

private:
    AsyncTaskResult<AnalyzeDiskUsageTask> walk(AsyncTaskContext& context, Progress progress) const;
};

} // namespace tovra
