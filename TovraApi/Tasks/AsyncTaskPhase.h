#pragma once

namespace tovra {

// Where a task in the queue stands. Only the queue changes it.
enum class AsyncTaskPhase {
    pending, // waiting for its turn
    running, // its steps are being run
    paused,
    aborted,
    error, // a step returned an error; the task waits for the user's decision
};

} // namespace tovra
