#pragma once

#include "Tovra/Operations/CopyEntry.h"
#include "Tovra/Operations/DoCopyTask.h"
#include "Tovra/Operations/FlushTask.h"
#include "Tovra/Operations/ScanTask.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tovra {

// Copies or moves entries, each to its own target, as one resumable task in three phases: the scan
// counts the items, the copy phase does the work, the flush makes the touched file systems write back.
// The one copy engine of the application.
struct CopyTask {
    using Mode = CopyMode;
    enum Flags : unsigned {
        // Existing targets, files and folders, are replaced without asking.
        replaceExisting = 1,
        // A copy that left anything out (a failure or conflict answered Skip, a flush that failed) ends
        // without a result, as an aborted one does.
        incompleteFails = 2,
    };

    struct Scanning {
        ScanTask task;
        ScanTask::ScanState state;
    };
    struct Copying {
        DoCopyTask task;
        DoCopyTask::DoCopyState state;
    };
    struct Flushing {
        FlushTask task;
        FlushTask::FlushState state;
        // The copy phase as it stood when it was aborted, released when the task ends.
        std::optional<std::pair<DoCopyTask, DoCopyTask::DoCopyState>> abortedCopy;
        // Ends as aborted once flushed.
        bool abortAfterwards = false;
        // The copy phase left something out.
        bool leftOut = false;
    };
    using CopyState = std::variant<Scanning, Copying, Flushing>;
    using State = CopyState;
    using Result = std::monostate;

    std::vector<CopyEntry> files;
    Mode mode = Mode::copy;
    unsigned flags = 0;
    std::string title;
    // The system calls of the file copies.
    std::shared_ptr<const FileCopierSystemCalls> calls = FileCopierSystemCalls::standard();

    // The task ("Copy" or "Move" without a title) and its first state, the scan of the sources.
    static std::pair<CopyTask, CopyState> make(std::vector<CopyEntry> entries, Mode mode, unsigned flags = 0,
                                               std::optional<std::string> title = std::nullopt);

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<CopyTask> run(AsyncTaskContext& context, CopyState& state);
    void finish(CopyState& state);

private:
    Copying startCopy(AsyncTaskContext& context, const ScanTask::ScanResult& scanned) const;
    AsyncTaskResult<CopyTask> copyStep(AsyncTaskContext& context, Copying copying) const;
    Flushing startFlush(AsyncTaskContext& context,
                        std::optional<std::pair<DoCopyTask, DoCopyTask::DoCopyState>> aborted,
                        bool abortAfterwards, bool leftOut) const;
    // How a flushed copy ends: aborted, or incomplete under incompleteFails, ends without a result.
    AsyncTaskResult<CopyTask> flushed(const Flushing& flushing) const;
    AsyncTaskResult<CopyTask> flushStep(AsyncTaskContext& context, Flushing flushing) const;
};

} // namespace tovra
