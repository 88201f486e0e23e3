#pragma once

#include "Platform/FileEvents/FileEvents.h"
#include "TovraApi/FileModel/FileWatchMode.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/Path.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovra {

// Follows one file, one folder or one folder tree of the local disk through the shared inotify events
// (platform::FileEvents), in batches that close a quarter of a second after their first event, and
// calls the handler on the main thread.
//
// - file: watches the parent folder and reports the events of the file itself, by kind.
// - folder: any change in or on the folder is one modify(folder) per batch; its deletion or its move
//   away is delete_(folder), after which nothing more comes: the watch is lost.
// - tree: reports, by kind, the events of every path strictly inside the folder; none for the folder
//   itself.
// Within a batch each (kind, path) is reported once. When events were lost, the handler gets
// modify(watched path), whatever the mode.
class LocalFileWatcher final : public FileWatcher, public std::enable_shared_from_this<LocalFileWatcher> {
public:
    // Starts watching at once. Throws POSIX EIO when the watch cannot start (no folder to watch, the
    // watch limit reached).
    static std::shared_ptr<LocalFileWatcher>
    start(const Path& path, FileWatchMode mode, FileWatchHandler handler,
          platform::FileEvents& events = platform::FileEvents::shared());
    ~LocalFileWatcher() override;

    // Once it returns, the handler is not called again (it may be called from the handler itself).
    void stop() override;
    void dispose() override { stop(); }

    // What a batch of events of the watched folder gives in a mode, in order.
    static std::vector<FileWatcherEvent> eventsOf(FileWatchMode mode, const std::string& watchedPath,
                                                  const std::vector<platform::FileEvent>& batch);

    struct Token {};
    LocalFileWatcher(Token, FileWatchMode mode, std::string path, FileWatchHandler handler);

private:
    void deliver(const std::vector<platform::FileEvent>& batch);

    const FileWatchMode m_mode;
    const std::string m_path;
    FileWatchHandler m_handler;
    std::recursive_mutex m_mutex; // guards the subscription and the stopped flag
    std::unique_ptr<platform::FileEventSubscription> m_subscription;
    bool m_stopped = false;
};

} // namespace tovra
