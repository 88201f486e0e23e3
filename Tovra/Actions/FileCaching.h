#pragma once

#include "TovraApi/FileModel/CachedFile.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tovra {

// Local copies of files for tools that read only local files, and their removal.
class FileCaching {
public:
    struct Result {
        // One per file, in order; empty after a failure.
        std::vector<CachedFile> files;
        std::exception_ptr error;
        // Removes the copies made for this result (a local file is its own copy and stays).
        std::function<void()> deleteCachedFiles = [] {};
    };

    virtual ~FileCaching() = default;
    // Calls done on the main thread with the copies or the failure.
    virtual void cache(const std::vector<File>& files, std::function<void(Result)> done) = 0;

    // Local files are their own copies; a file of another file system fails with "File caching failed"
    // until files can be copied out of other file systems.
    static std::shared_ptr<FileCaching> localOnly();
};

} // namespace tovra
