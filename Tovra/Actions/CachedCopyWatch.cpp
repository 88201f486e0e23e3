/*
 * Copies a locally edited file back to where it came from when it changes on disk. start() takes a
 * snapshot on the thread pool and then sets up the watch on the main queue. From there a file
 * event passes from handle() to evaluate() on the watch's serial queue, where judge() weighs it,
 * and the decision returns to the main queue as writeBack() or stop(). Once m_stopped is set,
 * later events and queued write-backs are ignored.
 */
#include "Tovra/Actions/CachedCopyWatch.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Tovra/Operations/CopyTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/UserNotifications.h"
#include "TovraApi/Util/DisposableContainer.h"

namespace tovra {

CachedCopyWatch::Environment CachedCopyWatch::Environment::standard() {
    return {FileActionEnvironment::standard(), [](const std::string& text) { showUserNotification(text); }};
}

// A result without the mode field counts as no file, just like a failed read, so callers have one
// test for absence.
std::optional<FileInfo> CachedCopyWatch::readCopyInfo(const File& local) {
    try {
        auto info = local.readInfo(FileInfoFields::stat);
        if ((info.fields & FileInfoFields::mode).isEmpty())
            return std::nullopt;
        return info;
    } catch (...) {
        return std::nullopt;
    }
}

CachedCopyWatch::CachedCopyWatch(const CachedFile& copy, std::optional<FileInfo> snapshot,
                                 Environment environment)
    : m_origin(copy.original), m_name(copy.original.path().name()), m_local(copy.local),
      m_snapshot(std::move(snapshot)), m_environment(std::move(environment)),
      m_queue(std::make_unique<platform::SerialQueue>("cachedFileWatcher")) {}

CachedCopyWatch::~CachedCopyWatch() = default;

// The watch must be owned by a shared_ptr before watch() runs, since shared_from_this() throws
// otherwise; construction and watching are therefore separate steps.
std::shared_ptr<CachedCopyWatch>
CachedCopyWatch::make(const CachedFile& copy, std::optional<FileInfo> snapshot, Environment environment) {
    return std::shared_ptr<CachedCopyWatch>(
        new CachedCopyWatch(copy, std::move(snapshot), std::move(environment)));
}

void CachedCopyWatch::start(const CachedFile& copy, Environment environment) {
    platform::ThreadPool::global().async([copy, environment = std::move(environment)] {
        auto snapshot = readCopyInfo(copy.local);
        platform::MainQueue::shared().async([copy, environment, snapshot] {
            const auto origin = copy.original.fileSystem();
            if (!origin)
                return;
            auto watch = make(copy, snapshot, environment);
            watch->watch();
            // Hands the watch to the origin's disposables, so that disposing of them ends it
            // through dispose(). A watch that failed to register is let go here.
            if (watch->m_watcher)
                origin->disposable().add(std::shared_ptr<Disposable>(watch));
        });
    });
}

void CachedCopyWatch::watch() {
    try {
        // The handler keeps the watch alive while it watches; stop() lets go of the watcher.
        m_watcher = m_local.fileSystem()->watch(
            m_local.path(), FileWatchMode::file,
            [self = shared_from_this()](FileWatcher&, const FileWatcherEvent& event) {
                self->handle(event);
            });
    } catch (...) {
        // Without a watcher nothing is written back; the editor still gets the copy.
        m_watcher = nullptr;
    }
}

void CachedCopyWatch::handle(const FileWatcherEvent& event) {
    if (m_stopped || event.path() != m_local.path().rawValue())
        return;
    // Copies the kind, as the event is a reference passed for this call, and leaves reading the
    // disk to the serial queue, which keeps the events in order.
    m_queue->async([self = shared_from_this(), kind = event.kind()] { self->evaluate(kind); });
}

CachedCopyWatch::Outcome CachedCopyWatch::judge(FileWatcherEvent::Kind kind,
                                                const std::optional<FileInfo>& now,
                                                const std::optional<FileInfo>& snapshot) {
    if (!now) {
        // Gone at the end of the batch: deleted or moved away for good.
        const bool gone = kind == FileWatcherEvent::Kind::delete_ || kind == FileWatcherEvent::Kind::rename;
        return gone ? Outcome::stop : Outcome::none;
    }
    switch (kind) {
    case FileWatcherEvent::Kind::modify:
        return Outcome::writeBack;
    case FileWatcherEvent::Kind::create:
    case FileWatcherEvent::Kind::rename:
        // A new file in the copy's place: a change unless it matches the copy as it was handed over.
        if (snapshot && now->size == snapshot->size && now->dateModified == snapshot->dateModified)
            return Outcome::none;
        // Reached as well when there is no snapshot to compare with. Against a snapshot of 120
        // bytes, a file of 121 bytes is written back even if its date is the same.
        return Outcome::writeBack;
    case FileWatcherEvent::Kind::delete_:
        // Re-created in the same batch; its create event decides.
        return Outcome::none;
    }
    return Outcome::none;
}

void CachedCopyWatch::evaluate(FileWatcherEvent::Kind kind) {
    switch (judge(kind, readCopyInfo(m_local), m_snapshot)) {
    case Outcome::none:
        break;
    case Outcome::writeBack:
        platform::MainQueue::shared().async([self = shared_from_this()] { self->writeBack(); });
        break;
    case Outcome::stop:
        platform::MainQueue::shared().async([self = shared_from_this()] { self->stop(); });
        break;
    }
}

void CachedCopyWatch::writeBack() {
    if (m_stopped)
        return;
    if (m_writing) {
        // Changes during a running copy fold into one flag: three of them lead to a single further
        // copy.
        m_writeAgain = true;
        return;
    }
    const auto origin = m_origin.toFile();
    const auto queue = m_environment.files.taskQueue ? m_environment.files.taskQueue() : nullptr;
    if (!origin || !queue) {
        // The file system the copy came from is closed: the edit cannot go anywhere.
        stop();
        m_environment.notify("Can't update \"" + m_name + "\"");
        return;
    }
    // Set before submit(), so that the completion handler can't clear the flag before it is set.
    m_writing = true;
    auto [task, initial] =
        CopyTask::make({CopyEntry{m_local, *origin}}, CopyMode::copy, CopyTask::replaceExisting);
    queue->submit(std::move(task), std::move(initial), {AsyncTaskRunOption::runImmediately()},
                  std::function<void(std::optional<std::monostate>)>(
                      [self = shared_from_this()](std::optional<std::monostate> copied) {
                          self->m_environment.notify(copied ? "File \"" + self->m_name + "\" was updated"
                                                            : "Can't update \"" + self->m_name + "\"");
                          // Cleared before the repeat, or writeBack() would take the copy for
                          // still running and just set m_writeAgain again. The repeat also happens
                          // after a failed copy.
                          self->m_writing = false;
                          if (std::exchange(self->m_writeAgain, false))
                              self->writeBack();
                      }));
}

void CachedCopyWatch::stop() {
    m_stopped = true;
    // Taking the watcher out of the member first leaves a second stop() nothing to do and ends the
    // ownership cycle with its handler.
    if (const auto watcher = std::exchange(m_watcher, nullptr))
        watcher->stop();
}

void CachedCopyWatch::dispose() {
    stop();
}

} // namespace tovra
