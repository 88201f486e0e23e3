#pragma once

#include "Tovra/Panes/LoadedFolder.h"

#include <functional>
#include <memory>

namespace tovra {

class FileWatcher;

// The one folder-mode watcher of a list model on the folder it shows: every event reloads the whole
// folder. A refresh of the same folder (same path, device and inode) keeps its watcher, so that no change
// goes unseen while a new one would start. A watcher that reports its folder gone (deleted, moved away)
// is dropped before the reload, so the folder listed then is watched anew.
//
// The watch is started on the global queue (the main thread never waits on a file system) and kept
// when it comes back on the main queue, unless a newer watch() or stop() came first: then it is
// disposed at once. Events may come on any thread; reload runs on the main thread, never after stop()
// or destruction. A file system that cannot watch leaves the list unwatched, silently.
class ListModelFileWatcherState {
public:
    // reload: the model's forced refresh, called on the main thread.
    explicit ListModelFileWatcherState(std::function<void()> reload);
    ~ListModelFileWatcherState();
    ListModelFileWatcherState(const ListModelFileWatcherState&) = delete;
    ListModelFileWatcherState& operator=(const ListModelFileWatcherState&) = delete;

    // After each applied load or refresh: when enabled, watches the folder (keeping a watcher on the
    // same folder), otherwise stops watching.
    void watch(const LoadedFolder& folder, bool useFileWatcher);
    void stop();
    // A watcher runs (not merely starting).
    bool isWatching() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tovra
