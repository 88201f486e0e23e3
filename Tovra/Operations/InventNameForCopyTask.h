#pragma once

#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <string>
#include <vector>

namespace tovra {

// Turns wanted targets into copy entries whose targets are free names (copy names), off the main thread.
// With isCopy the files are the sources of copies: one that cannot be read (gone) is an error, "Can't
// access", never a copy onto itself.
struct InventNameForCopyTask {
    struct InventState {
        std::size_t index = 0;
        // A file without a free name, or a source that cannot be read, is left out without asking.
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
