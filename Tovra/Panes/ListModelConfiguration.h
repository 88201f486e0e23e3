#pragma once

#include <cstdint>
#include <functional>

namespace tovra {

class FileInfo;

// How a pane's list is filtered and presented. A plain value: a calculation takes a copy, so a later
// change never reaches a running one.
struct ListModelConfiguration {
    // Empty accepts every entry. Called on background threads.
    using Filter = std::function<bool(const FileInfo& info)>;

    bool showHiddenFiles = false;
    Filter filter;
    // Asked before filter.
    Filter globalFilter;
    // For the pane; the model does not read it.
    bool isCircular = false;
    bool useFileWatcher = false;
    bool showGoUpFolder = true;
    bool filterQuickSelectMatchedItems = false;
    // A list calculated without a cursor puts it on the go-up row.
    bool selectGoUpFolderOnEnter = false;
    // At most this many entries when 1 or more.
    std::int64_t maxItemCount = -1;
};

} // namespace tovra
