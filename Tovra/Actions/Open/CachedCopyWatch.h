#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/CachedFile.h"
#include "TovraApi/FileModel/FileInfo.h"
#include "TovraApi/FileModel/FileWatcherEvent.h"
#include "TovraApi/FileModel/WeakFile.h"
#include "TovraApi/Tasks/AsyncTaskRunOption.h"
#include "TovraApi/Util/Disposable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace tovra {

class FileWatcher;

// Writes a local copy of a file of another file system back to it each time the copy is saved, one copy
// task at a time (a save during one queues one more). Editors save in place, rename a new file over the
// copy or delete and re-create it: a change counts when the copy exists after it, and the watch ends only
// when the copy is gone. Held by the origin's file system, whose disposal ends it.
class CachedCopyWatch final : public Disposable, public std::enable_shared_from_this<CachedCopyWatch> {
public:
    struct Environment {
        FileActionEnvironment files;
        // Posts a user notification.
        std::function<void(const std::string&)> notify;

        // The global context's queue; notifications through UserNotifications.
        static Environment standard();
    };

    // Reads the copy's information off the main thread, then watches it. Main thread.
    static void start(const CachedFile& copy, Environment environment);
    // The watch without its watcher, for feeding it events; start() uses it too.
    static std::shared_ptr<CachedCopyWatch> make(const CachedFile& copy, std::optional<FileInfo> snapshot,
                                                 Environment environment);
    ~CachedCopyWatch() override;

    enum class Outcome { none, writeBack, stop };
    // What an event of the copy means, given the copy's information after it (none: gone) and when the
    // watch started.
    static Outcome judge(FileWatcherEvent::Kind kind, const std::optional<FileInfo>& now,
                         const std::optional<FileInfo>& snapshot);
    // The copy's information as judge() takes it: none when it cannot be read or is gone. Reads the disk.
    static std::optional<FileInfo> readCopyInfo(const File& local);
    // Copies local over origin in a queued task, then posts "File \"name\" was updated" when the file was
    // written, else (aborted, skipped after a failure, not flushed) "Can't update \"name\"", and runs done.
    // With the origin's file system closed, or no queue, posts "Can't update" at once and answers false:
    // nothing was submitted and done never runs. Main thread.
    static bool submitWriteBack(const WeakFile& origin, const File& local, const std::string& name,
                                const Environment& environment, std::vector<AsyncTaskRunOption> options,
                                std::function<void()> done);

    // One event of the copy's watcher; main thread.
    void handle(const FileWatcherEvent& event);
    void dispose() override;
    bool isWatching() const { return !m_stopped; }

private:
    CachedCopyWatch(const CachedFile& copy, std::optional<FileInfo> snapshot, Environment environment);
    void watch();
    // Evaluated on the watch's own queue, in order.
    void evaluate(FileWatcherEvent::Kind kind);
    void writeBack();
    void stop();

    WeakFile m_origin;
    std::string m_name;
    File m_local;
    std::optional<FileInfo> m_snapshot;
    Environment m_environment;
    std::unique_ptr<platform::SerialQueue> m_queue;
    std::shared_ptr<FileWatcher> m_watcher;
    bool m_stopped = false;
    bool m_writing = false;
    bool m_writeAgain = false;
};

} // namespace tovra
