#pragma once

#include "Tovra/Actions/Open/CachedCopyWatch.h"
#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"
#include "TovraApi/FileModel/WeakFile.h"
#include "TovraApi/Util/Disposable.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SerialQueue;
}

namespace tovra {

class FileWatcher;

// Watches the local copy a file system was opened from and, when that file system is disposed, copies a
// changed copy back over its original ("File \"n\" was updated" or "Can't update \"n\""), then removes
// the copy. Saves are judged as CachedCopyWatch judges them: a copy replaced by rename or re-created
// counts as changed, and as deleted only when it is gone afterwards. A file opened in place is not
// watched and nothing is written.
class UpdateFileSystemOriginRoutine final
    : public Disposable,
      public std::enable_shared_from_this<UpdateFileSystemOriginRoutine> {
public:
    using Environment = CachedCopyWatch::Environment;

    // Starts watching a copy that is not its original; main thread. deleteCopy removes the copy's folder
    // once the routine is done with it.
    static std::shared_ptr<UpdateFileSystemOriginRoutine>
    make(const CachedFile& copy, Environment environment, std::function<void()> deleteCopy = nullptr);
    ~UpdateFileSystemOriginRoutine() override;

    // One event of the copy's watcher; any thread.
    void handle(const FileWatcherEvent& event);
    // Any thread; the write-back is decided on the main thread after the events received so far.
    void dispose() override;

    bool isWatching() const { return m_watcher != nullptr; }
    bool changed() const { return m_changed; }
    bool deleted() const { return m_deleted; }

private:
    UpdateFileSystemOriginRoutine(const CachedFile& copy, Environment environment,
                                  std::function<void()> deleteCopy);
    void watch(std::optional<FileInfo> snapshot);
    void apply(CachedCopyWatch::Outcome outcome);
    void finish();
    // Runs deleteCopy once.
    void removeCopy();

    WeakFile m_original;
    std::string m_name;
    File m_local;
    Environment m_environment;
    std::function<void()> m_deleteCopy;
    std::unique_ptr<platform::SerialQueue> m_queue;
    // Main thread only, like the flags.
    std::shared_ptr<FileWatcher> m_watcher;
    std::optional<FileInfo> m_snapshot;
    bool m_deleted = false;
    bool m_changed = false;
    bool m_disposed = false;
};

} // namespace tovra
