#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

namespace tovra {

// Creates one symbolic link per pair, each with a text relative to the link's folder.
struct SymlinkTask {
    struct SymlinkState {
        // The pair to handle next.
        std::size_t index = 0;
        // Later failures pass without asking.
        bool ignoreErrors = false;
    };
    using State = SymlinkState;
    using Result = std::monostate;

    // The item the link points to, then the link to make.
    std::vector<std::pair<File, File>> files;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<SymlinkTask> run(AsyncTaskContext& context, SymlinkState& state);
    void finish(SymlinkState&) {}
};

} // namespace tovra
