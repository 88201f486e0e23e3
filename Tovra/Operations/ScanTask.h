#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/RecursiveFileIterator.h"
#include "TovraApi/Tasks/AsyncTaskContext.h"
#include "TovraApi/Tasks/AsyncTaskResult.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tovra {

// Counts the files and folders under each source (a source counts itself), source by source, so that the
// work that follows can show its progress. Walks can pause after any entry; unreadable folders simply
// count less: the scan reports no errors.
struct ScanTask {
    struct ScanResult {
        std::vector<std::pair<File, std::uint64_t>> files;
        std::uint64_t total = 0;
    };
    struct ScanState {
        // The source being walked.
        std::size_t index = 0;
        std::vector<std::pair<File, std::uint64_t>> result;
        // The running count of the source at index while its walk is open.
        std::uint64_t pendingCount = 0;
        std::shared_ptr<RecursiveFileIterator> iterator;
    };
    using State = ScanState;
    using Result = ScanResult;

    std::vector<File> files;
    // Title "Scan" at prepare, the source's name as subtitle while it is walked.
    bool showProgress = true;

    void prepare(AsyncTaskContext& context);
    AsyncTaskResult<ScanTask> run(AsyncTaskContext& context, ScanState& state);
    void finish(ScanState& state);
};

} // namespace tovra
