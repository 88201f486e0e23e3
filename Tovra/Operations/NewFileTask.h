#pragma once

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tovra {

// Creates one file or folder and every missing folder on the way to it. An item already there counts
// as made; an existing file is never opened for writing.
struct NewFileTask {
    // The number of components handled when the task paused.
    using State = std::size_t;
    using Result = std::monostate;

    std::shared_ptr<FileSystem> fileSystem;
    // The path of the new item below the root, first to last.
    std::vector<std::string> pathComponents;
    // The last component is made as a folder, otherwise as an empty file.
    bool isFolder = false;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<NewFileTask> run(AsyncTaskContext& context, State& state);
    void finish(State&) {}
};

} // namespace tovra
