/*
 * Reports changes under a folder, and of one file outside it that the configuration file links to,
 * through a single handler. start() puts a tree watch on the folder and then resolves the link; an
 * event for the configuration file's own path resolves it again, which drops, keeps or replaces
 * the second watch. The callbacks hold the shared State weakly, so an event that arrives after the
 * State is gone does nothing.
 */
#include "Tovra/Config/ConfigurationFolderWatcher.h"

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/FileWatcher.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"

#include <optional>

namespace tovra {

struct ConfigurationFolderWatcher::State {
    State(std::shared_ptr<FileSystem> files, Path folder, Path configurationFile, Handler handler)
        : files(std::move(files)), folder(std::move(folder)), configurationFile(std::move(configurationFile)),
          handler(std::move(handler)) {}

    std::shared_ptr<FileSystem> files;
    Path folder;
    Path configurationFile;
    Handler handler;
    std::shared_ptr<FileWatcher> folderWatcher;
    std::shared_ptr<FileWatcher> targetWatcher;
    std::optional<Path> target;

    // Moving the watcher out empties the member before dispose() runs, so a second call finds
    // nothing to stop.
    void stopTarget() {
        if (auto watcher = std::move(targetWatcher))
            watcher->dispose();
        target.reset();
    }

    void followLink(const std::weak_ptr<State>& self) {
        const Path followed = files->get(configurationFile).tryCanonicalize().path();
        // A file inside the folder is seen by the folder's watcher.
        if (followed.hasPrefix(folder) && followed != folder) {
            stopTarget();
            return;
        }
        if (target == followed && targetWatcher)
            return;
        // Watcher and target are both cleared before the attempt. If watch() throws, the
        // comparison above cannot match next time, so the same target is tried again.
        stopTarget();
        try {
            targetWatcher =
                files->watch(followed, FileWatchMode::file, [self](FileWatcher&, const FileWatcherEvent&) {
                    const auto state = self.lock();
                    if (state && state->handler)
                        state->handler(state->configurationFile.rawValue());
                });
            target = followed;
        } catch (const std::exception&) {
            // Its folder is gone or unreadable: followed again at the next change of conf.nodra.
        }
    }
};

ConfigurationFolderWatcher::ConfigurationFolderWatcher(std::shared_ptr<FileSystem> files, Path folder,
                                                       Path configurationFile, Handler handler)
    : m_state(std::make_shared<State>(std::move(files), std::move(folder), std::move(configurationFile),
                                      std::move(handler))) {}

// A callback in progress can hold the State beyond this point, so both watchers are stopped here
// and not left to its release.
ConfigurationFolderWatcher::~ConfigurationFolderWatcher() {
    m_state->stopTarget();
    if (auto watcher = std::move(m_state->folderWatcher))
        watcher->dispose();
}

void ConfigurationFolderWatcher::start() {
    const std::weak_ptr<State> weak = m_state;
    m_state->folderWatcher = m_state->files->watch(
        m_state->folder, FileWatchMode::tree, [weak](FileWatcher&, const FileWatcherEvent& event) {
            const auto state = weak.lock();
            if (!state || !event.path())
                return;
            // The link may lead elsewhere now.
            if (*event.path() == state->configurationFile.rawValue())
                state->followLink(weak);
            // The link has been followed by now, so a handler that calls watchedTarget() gets the
            // new target.
            if (state->handler)
                state->handler(*event.path());
        });
    m_state->followLink(weak);
}

std::string ConfigurationFolderWatcher::watchedTarget() const {
    return m_state->target ? m_state->target->rawValue() : std::string();
}

} // namespace tovra
