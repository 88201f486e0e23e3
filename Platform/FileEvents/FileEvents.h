#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What happened to a path. `rescan` says that events were lost (the kernel queue overflowed or a folder
// could not be watched): everything below the subscription's path may have changed.
enum class FileEventKind { created, removed, renamed, modified, rescan };

struct FileEvent {
    std::string path; // absolute path bytes, exactly as the file system has them
    FileEventKind kind;

    bool operator==(const FileEvent&) const = default;
};

// One batch of events of one subscription, in the order the kernel reported them.
using FileEventHandler = std::function<void(const std::vector<FileEvent>& batch)>;

enum class FileEventScope {
    folder, // the folder itself and its direct entries
    tree,   // the folder and everything below it; symbolic links are not followed
};

class FileEventSubscription;

// File-system events from one inotify instance shared by every subscription and read by one thread.
//
// The kernel keeps one watch per folder inode, so watches are counted: two subscriptions that cover a
// folder share its watch, and the watch goes when the last of them is cancelled.
//
// Events name entries of a watched folder (the folder's path joined with the entry name); the
// subscription's own folder is reported as `removed` when it is deleted, unmounted or its watch is
// dropped by the kernel (nothing more comes), and `renamed` when it is moved away (the watch follows it,
// still reporting under the old path). Either way a folder that comes to the path later is not watched
// until it is subscribed to again.
// A tree subscription watches folder by folder: it walks the tree at the start and, when a folder
// appears (created or moved in), watches it and reports what it already holds as `created`, since those
// entries got in before the watch. A folder moved out of the tree is no longer watched.
//
// Events are collected per subscription: a batch closes `latency` after its first event and is handed
// to the handler on the main queue (see MainQueue.h). A kernel queue overflow gives every subscription
// a `rescan` event of its folder (tree subscriptions also walk their tree again for folders they
// missed); a folder that cannot be watched later because of the watch limit is logged and gives a
// `rescan` event too.
class FileEvents {
public:
    // The instance of the process; its thread lives as long as the process.
    static FileEvents& shared();

    FileEvents();
    // Stops the thread. Subscriptions still held stay valid but receive nothing.
    ~FileEvents();
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // Starts watching the folder at path (symbolic links to it are followed). Throws std::system_error
    // with the errno value of the failure: ENOENT, ENOTDIR, EACCES, ENOSPC when the watch limit is
    // reached (also for any folder of a tree). Blocks for the walk of a tree.
    std::unique_ptr<FileEventSubscription>
    subscribe(const std::string& path, FileEventScope scope, FileEventHandler handler,
              std::chrono::milliseconds latency = std::chrono::milliseconds(250));

    // The number of kernel watches held.
    std::size_t watchCount() const;

    // For tests: acts as if the kernel queue had overflowed.
    void simulateOverflow();
    // For tests: a new watch beyond this many fails with ENOSPC; nothing restores the kernel's limit.
    void setWatchLimit(std::optional<std::size_t> limit);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

// A running subscription; destroying it cancels it.
class FileEventSubscription {
public:
    ~FileEventSubscription();
    FileEventSubscription(const FileEventSubscription&) = delete;
    FileEventSubscription& operator=(const FileEventSubscription&) = delete;

    // Once this returns, the handler is not called again: a delivery running on another thread is
    // waited for. May be called from the handler itself, and more than once.
    void cancel();

    struct State;
    FileEventSubscription(std::shared_ptr<FileEvents::Core> core, std::uint64_t id,
                          std::shared_ptr<State> state);

private:
    std::shared_ptr<FileEvents::Core> m_core;
    std::uint64_t m_id;
    std::shared_ptr<State> m_state;
};

} // namespace platform
