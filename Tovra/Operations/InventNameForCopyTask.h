#pragma once

#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <string>
#include <vector>

namespace tovra {

// Turns wanted targets into copy entries whose targets are free names (copy names), off the main thread.
struct InventNameForCopyTask {
    struct InventState {
        std::size_t index = 0;
        // A file without a free name is left out without asking.
        bool skipErrors = false;
        // source: the wanted file; target: the free name.
        std::vector<CopyEntry> result;
    };
    using State = InventState;
    using Result = std::vector<CopyEntry>;

    std::vector<File> files;
    std::string title;
    // " (Copy)", " (Copy 2)" … rather than " 2", " 3" ….
    bool isCopy = true;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<InventNameForCopyTask> run(AsyncTaskContext& context, InventState& state);
    void finish(InventState&) {}
};

} // namespace tovra
