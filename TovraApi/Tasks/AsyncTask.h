#pragma once

#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <concepts>

namespace tovra {

// A long operation done in steps on a background thread. Task types are values, copied into the queue:
//   State                        everything a step needs to go on from (remaining items, an open iterator)
//   Result                       what the finished task hands to its submitter (std::monostate for none)
//   prepare(context)             once, at submission: sets the title and the first progress
//   run(context, state)          one step, never on the main thread: gives an AsyncTaskResult<Task>
//   finish(state)                releases a state no step will go on from (after an abort, or a pause
//                                that arrives once the task was aborted); not called after success
template <class Task>
concept AsyncTask = std::copy_constructible<Task> && std::copy_constructible<typename Task::State> &&
    requires(Task task, AsyncTaskContext& context, typename Task::State& state) {
    typename Task::Result;
    task.prepare(context);
    { task.run(context, state) } -> std::same_as<AsyncTaskResult<Task>>;
    task.finish(state);
};

} // namespace tovra
