#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/CachedFile.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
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
        // Removes them once the non-local file system of the first such original is disposed.
        std::function<void()> registerCleanup = [] {};
    };

    virtual ~FileCaching() = default;
    // Calls done on the main thread with the copies or the failure.
    virtual void cache(const std::vector<File>& files, std::function<void(Result)> done) = 0;

    // Local files are their own copies; a file of another file system fails with "File caching failed"
    // until files can be copied out of other file systems.
    static std::shared_ptr<FileCaching> localOnly();

    // All-local requests answer at once with the files themselves; otherwise every file is copied by one
    // copy task into a new folder of the caches folder. An aborted copy fails with EIO, a copy missing
    // afterwards with ENOENT; a failed request deletes its folder ("Delete Cached").
    static std::shared_ptr<FileCaching> copying(FileActionEnvironment environment);

    // One file: its pair, or the failure (unknown when the copy gave other than one pair).
    void cacheOne(const File& file, std::function<void(Result)> done);

    // The files as a failure names them: one by its full path in quotes, several by the first one's name
    // and how many others there are ("a.txt" and 2 other files).
    static std::string namedFiles(const std::vector<File>& files);
    // A text about the copies (an application's failure) with each quoted copy's path put back as its
    // original's location text, as the pane shows it: the caches folder is no name the user knows.
    static std::string namedAsShown(std::string text, const std::vector<CachedFile>& files);
};

} // namespace tovra
