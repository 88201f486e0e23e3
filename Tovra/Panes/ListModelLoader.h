#pragma once

#include "Tovra/Panes/LoadedFolder.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/FilePointer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tovra {

// A listed folder and the name the cursor should go to.
struct ModelData {
    std::shared_ptr<const LoadedFolder> data;
    std::optional<std::string> nameToSelect;
    // Why the listing ended before the folder's end (a damaged archive); data holds the entries read.
    std::optional<TovraError> incomplete;
};

// One request to list a location; its handler gets the listing or the error, on the main thread.
struct FolderLoadingTask {
    using Outcome = std::variant<ModelData, TovraError>;
    using Handler = std::function<void(Outcome outcome)>;

    std::shared_ptr<const FilePointer> ptr;
    std::optional<std::string> nameToSelect;
    Handler handler;
};

// Lists folders for a list model off the main thread.
//
// load() runs the listing on the global queue and hands the outcome to the task's handler on the main
// queue. A newer load() silences the older task (its handler becomes a no-op) rather than cancelling
// its file-system work, and inherits its name to select when it has none. Destroying the loader
// silences every task still running.
//
// Listing a location resolves it to something that can be listed: a missing location walks up to its
// nearest existing folder (with the topmost missing name to select), a file lists its folder with the
// cursor on it, a symbolic link to a folder lists under the link's own path, and anything else fails
// with ENOTDIR. The children are read with a reduced field set; any error while listing or reading
// fails the whole listing. A child that vanished between listing and reading (no status fields came
// back) is left out.
class ListModelLoader {
public:
    ListModelLoader();
    ~ListModelLoader();
    ListModelLoader(const ListModelLoader&) = delete;
    ListModelLoader& operator=(const ListModelLoader&) = delete;

    // Main thread.
    void load(std::shared_ptr<FolderLoadingTask> task);
    bool hasActiveTask() const;

    // Background: the steps of one listing. They throw TovraError.
    static ModelData listFolder(const FilePointer& ptr, std::optional<std::string> nameToSelect);
    struct Resolved {
        FileInfo folder;
        std::optional<std::string> nameToSelect;
    };
    static Resolved resolveFolder(const FilePointer& ptr, std::optional<std::string> nameToSelect);
    // The folder the go-up row leads to: the parent, or for the root of a file system that lies in a
    // file (an archive) the folder holding that file; none otherwise.
    static std::optional<FileInfo> parentInfo(const File& folder);

    static const FileInfoFields folderInfoFields;
    static const FileInfoFields childInfoFields;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tovra
