#pragma once

#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/UI/WindowContext.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tovra {

// Submits a file task whose completion keeps only the weak context: after a result, and while the window
// still exists, refresh runs with the window and the result (main thread). An aborted task or a closed
// window refreshes nothing.
template <AsyncTask Task>
void submitFileTask(AsyncTaskQueue& queue, Task task, typename Task::State initialState,
                    std::vector<AsyncTaskRunOption> options, WeakActionContext context,
                    std::function<void(WindowContext&, const typename Task::Result&)> refresh) {
    queue.submit(std::move(task), std::move(initialState), std::move(options),
                 [context = std::move(context),
                  refresh = std::move(refresh)](std::optional<typename Task::Result> result) {
                     if (!result)
                         return;
                     const auto window = context.window.lock();
                     if (window && refresh)
                         refresh(*window, *result);
                 });
}

} // namespace tovra
