#pragma once

// What the benchmarks of file tasks share: a task context that records nothing, running a task to its end
// on the calling thread and the median of rounds; peer programs run through PeerProgram.h.
#include "TovraApi/Tasks/AnyAsyncTask.h"
#include "bench/PeerProgram.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

class NullTaskContext final : public tovra::AsyncTaskContext {
public:
    tovra::AsyncTaskPhase phase() const override { return tovra::AsyncTaskPhase::running; }
    std::string title() const override { return {}; }
    void setTitle(std::string) override {}
    std::string subtitle() const override { return {}; }
    void setSubtitle(std::string) override {}
    tovra::AsyncTaskProgress progress() const override { return tovra::AsyncTaskProgress::indeterminate(); }
    void setProgress(tovra::AsyncTaskProgress) override {}
    tovra::AsyncTaskProgress itemProgress() const override {
        return tovra::AsyncTaskProgress::indeterminate();
    }
    void setItemProgress(tovra::AsyncTaskProgress) override {}
};

// Prepares, runs and completes the task on this thread, as the queue would without pausing it.
inline void runToEnd(tovra::AnyAsyncTask& task) {
    NullTaskContext context;
    task.prepare(context);
    for (;;) {
        const auto step = task.run(context);
        if (step == tovra::AnyAsyncTask::Step::pause)
            continue;
        if (step == tovra::AnyAsyncTask::Step::abort)
            task.finish();
        task.complete();
        return;
    }
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench
