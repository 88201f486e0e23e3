#include "Tovra/Panes/ListModelFileWatcherState.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tovra {

struct ListModelFileWatcherState::Shared {
    std::function<void()> reload;
    // Counts watch() and stop() calls: a watcher or an event of an older generation is stale.
    std::uint64_t generation = 0;
    std::shared_ptr<FileWatcher> watcher;
    // The folder watched or being started on, and its device and inode then.
    std::optional<File> folder;
    std::pair<std::int32_t, std::uint64_t> node;
};

namespace {

std::pair<std::int32_t, std::uint64_t> nodeOf(const FileInfo& info) {
    return {info.deviceId, info.inodeId};
}

} // namespace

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
    // A new watcher on the same folder would miss what changes until it runs; a folder replaced at the
    // same path is another folder.
    if (useFileWatcher && m_shared->folder == folder.folder.file && m_shared->node == nodeOf(folder.folder))
        return;
    stop();
    if (!useFileWatcher)
        return;
    m_shared->folder = folder.folder.file;
    m_shared->node = nodeOf(folder.folder);
    const auto generation = m_shared->generation;
    const std::weak_ptr<Shared> weakShared = m_shared;
    const auto reloadIfCurrent = [weakShared, generation](bool lost) {
        const auto shared = weakShared.lock();
        if (!shared || shared->generation != generation)
            return;
        if (lost) {
            // Nothing more comes from it: the reload's folder is watched anew.
            ++shared->generation;
            shared->folder.reset();
            if (auto watcher = std::move(shared->watcher))
                watcher->dispose();
        }
        if (shared->reload)
            shared->reload();
    };
    const std::string watchedPath = folder.folder.path().rawValue();
    FileWatchHandler handler = [reloadIfCurrent, watchedPath](FileWatcher&, const FileWatcherEvent& event) {
        const bool lost = event.kind() == FileWatcherEvent::Kind::delete_ && event.path() == watchedPath;
        platform::runOnMainThread([reloadIfCurrent, lost] { reloadIfCurrent(lost); });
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
