/*
 * Turns batches of platform file events into watcher events for one mode and hands them to a
 * handler. start() subscribes to a folder; its callback passes each batch to deliver(), which has
 * eventsOf() translate it and then calls the handler event by event. A recursive mutex guards the
 * stopped flag and the subscription and is held during handler calls, so stop() on another thread
 * waits for a running call.
 */
#include "Tovra/FileSystems/LocalFileWatcher.h"

#include "TovraApi/Errors/POSIXErrors.h"

#include <system_error>
#include <unordered_set>

namespace tovra {

namespace {

// A rescan has no watcher kind; the empty result is how eventsOf learns that events were lost.
std::optional<FileWatcherEvent::Kind> kindOf(platform::FileEventKind kind) {
    switch (kind) {
    case platform::FileEventKind::created:
        return FileWatcherEvent::Kind::create;
    case platform::FileEventKind::removed:
        return FileWatcherEvent::Kind::delete_;
    case platform::FileEventKind::renamed:
        return FileWatcherEvent::Kind::rename;
    case platform::FileEventKind::modified:
        return FileWatcherEvent::Kind::modify;
    case platform::FileEventKind::rescan:
        break;
    }
    return std::nullopt;
}

// Strictly inside: for the folder "/home/a", "/home/abc" fails because its byte 7 is 'b', not '/',
// and "/home/a/" is too short to name a child. "/" already ends in the separator, so it has its
// own test.
bool liesInside(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

LocalFileWatcher::LocalFileWatcher(Token, FileWatchMode mode, std::string path, FileWatchHandler handler)
    : m_mode(mode), m_path(std::move(path)), m_handler(std::move(handler)) {}

std::shared_ptr<LocalFileWatcher> LocalFileWatcher::start(const Path& path, FileWatchMode mode,
                                                          FileWatchHandler handler,
                                                          platform::FileEvents& events) {
    auto watcher = std::make_shared<LocalFileWatcher>(Token{}, mode, path.rawValue(), std::move(handler));
    // In file mode the parent is subscribed to, so events of sibling files arrive too and eventsOf
    // drops them by path.
    const std::string folder = mode == FileWatchMode::file ? path.parent().rawValue() : path.rawValue();
    const auto scope =
        mode == FileWatchMode::tree ? platform::FileEventScope::tree : platform::FileEventScope::folder;
    // A strong pointer in the callback would keep the watcher alive for as long as the callback
    // exists, and its destructor could not end the subscription.
    std::weak_ptr<LocalFileWatcher> weak = watcher;
    try {
        auto subscription =
            events.subscribe(folder, scope, [weak](const std::vector<platform::FileEvent>& batch) {
                if (auto watcher = weak.lock())
                    watcher->deliver(batch);
            });
        std::lock_guard lock(watcher->m_mutex);
        watcher->m_subscription = std::move(subscription);
    } catch (const std::system_error&) {
        throw POSIXErrors::of<EIO>();
    }
    return watcher;
}

LocalFileWatcher::~LocalFileWatcher() {
    stop();
}

void LocalFileWatcher::stop() {
    std::unique_ptr<platform::FileEventSubscription> subscription;
    {
        // The subscription is moved out so that cancel() runs without the mutex: cancel() waits
        // for a delivery on another thread, and that delivery may itself be waiting for this
        // mutex.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        subscription = std::move(m_subscription);
    }
    if (subscription)
        subscription->cancel(); // waits for a delivery under way on another thread
}

void LocalFileWatcher::deliver(const std::vector<platform::FileEvent>& batch) {
    for (const auto& event : eventsOf(m_mode, m_path, batch)) {
        // Locked anew for each event, so a stop() between two events, or from within the handler,
        // drops the rest of the batch.
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_handler(*this, event);
    }
}

std::vector<FileWatcherEvent> LocalFileWatcher::eventsOf(FileWatchMode mode, const std::string& watchedPath,
                                                         const std::vector<platform::FileEvent>& batch) {
    std::vector<FileWatcherEvent> events;
    // The set finds repeats while the vector keeps the order of first appearance: in folder mode,
    // a file created and another removed in "/d" give a single modify("/d").
    std::unordered_set<FileWatcherEvent> delivered;
    auto add = [&](FileWatcherEvent event) {
        if (delivered.insert(event).second)
            events.push_back(std::move(event));
    };
    for (const auto& event : batch) {
        const auto kind = kindOf(event.kind);
        if (!kind) { // events were lost: look again at everything
            add(FileWatcherEvent::modify(watchedPath));
            continue;
        }
        switch (mode) {
        case FileWatchMode::file:
            if (event.path == watchedPath)
                add(FileWatcherEvent(*kind, event.path));
            break;
        case FileWatchMode::folder:
            // Here a rename of the folder itself counts as its deletion, since the watched path no
            // longer names it; its other events fall through to modify.
            if (event.path == watchedPath &&
                (*kind == FileWatcherEvent::Kind::delete_ || *kind == FileWatcherEvent::Kind::rename))
                add(FileWatcherEvent::delete_(watchedPath));
            else
                add(FileWatcherEvent::modify(watchedPath));
            break;
        case FileWatchMode::tree:
            if (liesInside(event.path, watchedPath))
                add(FileWatcherEvent(*kind, event.path));
            break;
        }
    }
    return events;
}

} // namespace tovra
