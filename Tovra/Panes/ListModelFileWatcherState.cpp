#include "Tovra/Panes/ListModelFileWatcherState.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/FileModel/FileSystem.h"

#include <cstdint>
#include <optional>

namespace tovra {

struct ListModelFileWatcherState::Shared {
    std::function<void()> reload;
    // Counts watch() and stop() calls: a watcher or an event of an older generation is stale.
    std::uint64_t generation = 0;
    std::shared_ptr<FileWatcher> watcher;
    // The folder watched or being started on.
    std::optional<File> folder;
};

ListModelFileWatcherState::ListModelFileWatcherState(std::function<void()> reload)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->reload = std::move(reload);
}

ListModelFileWatcherState::~ListModelFileWatcherState() {
    stop();
}

bool ListModelFileWatcherState::isWatching() const {
    return m_shared->watcher != nullptr;
}

void ListModelFileWatcherState::stop() {
    ++m_shared->generation;
    m_shared->folder.reset();
    if (auto watcher = std::move(m_shared->watcher)) {
        m_shared->watcher.reset();
        watcher->dispose();
    }
}

void ListModelFileWatcherState::watch(const LoadedFolder& folder, bool useFileWatcher) {
    // A new watcher on the same folder would miss what changes until it runs.
    if (useFileWatcher && m_shared->folder == folder.folder.file)
        return;
    stop();
    if (!useFileWatcher)
        return;
    m_shared->folder = folder.folder.file;
    const auto generation = m_shared->generation;
    const std::weak_ptr<Shared> weakShared = m_shared;
    const auto reloadIfCurrent = [weakShared, generation] {
        const auto shared = weakShared.lock();
        if (shared && shared->generation == generation && shared->reload)
            shared->reload();
    };
    FileWatchHandler handler = [reloadIfCurrent](FileWatcher&, const FileWatcherEvent&) {
        platform::runOnMainThread(reloadIfCurrent);
    };
    platform::globalQueue().async(
        [weakShared, generation, file = folder.folder.file, handler = std::move(handler)]() mutable {
            std::shared_ptr<FileWatcher> watcher;
            try {
                watcher = file.fileSystem()->watch(file.path(), FileWatchMode::folder, std::move(handler));
            } catch (...) {
                // Unwatched, silently; the next applied folder tries again.
                platform::mainQueue().async([weakShared, generation] {
                    const auto shared = weakShared.lock();
                    if (shared && shared->generation == generation)
                        shared->folder.reset();
                });
                return;
            }
            platform::mainQueue().async([weakShared, generation, watcher] {
                const auto shared = weakShared.lock();
                if (shared && shared->generation == generation)
                    shared->watcher = watcher;
                else if (watcher)
                    watcher->dispose();
            });
        });
}

} // namespace tovra
