#include "Tovra/Actions/Open/CachedCopyWatch.h"

#include "Platform/Dispatch/GlobalQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "Platform/Text/VisibleName.h"
#include "Tovra/Operations/CopyTask.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/Tasks/AsyncTaskQueue.h"
#include "TovraApi/UI/UserNotifications.h"
#include "TovraApi/Util/DisposableContainer.h"

namespace tovra {

CachedCopyWatch::Environment CachedCopyWatch::Environment::standard() {
    return {FileActionEnvironment::standard(), [](const std::string& text) { showUserNotification(text); }};
}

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

bool CachedCopyWatch::submitWriteBack(const WeakFile& origin, const File& local, const std::string& name,
                                      const Environment& environment, std::vector<AsyncTaskRunOption> options,
                                      std::function<void()> done) {
    const auto target = origin.toFile();
    const auto queue = environment.files.taskQueue ? environment.files.taskQueue() : nullptr;
    // A notification is one line: a control character in the name shows as its symbol.
    const std::string shown = platform::text::visibleName(name);
    if (!target || !queue) {
        // The file system the copy came from is closed: the change cannot go anywhere.
        environment.notify("Can't update \"" + shown + "\"");
        return false;
    }
    // A copy that skipped the file (or a flush that failed) wrote nothing back: it ends without a result.
    auto [task, initial] = CopyTask::make({CopyEntry{local, *target}}, CopyMode::copy,
                                          CopyTask::replaceExisting | CopyTask::incompleteFails);
    queue->submit(std::move(task), std::move(initial), std::move(options),
                  std::function<void(std::optional<std::monostate>)>(
                      [notify = environment.notify, shown,
                       done = std::move(done)](std::optional<std::monostate> copied) {
                          notify(copied ? "File \"" + shown + "\" was updated"
                                        : "Can't update \"" + shown + "\"");
                          if (done)
                              done();
                      }));
    return true;
}

void CachedCopyWatch::writeBack() {
    if (m_stopped)
        return;
    if (m_writing) {
        m_writeAgain = true;
        return;
    }
    // Set before: a queue may finish the task within submit().
    m_writing = true;
    const bool submitted =
        submitWriteBack(m_origin, m_local, m_name, m_environment, {AsyncTaskRunOption::runImmediately()},
                        [self = shared_from_this()] {
                            self->m_writing = false;
                            if (std::exchange(self->m_writeAgain, false))
                                self->writeBack();
                        });
    if (!submitted) {
        m_writing = false;
        stop();
    }
}

void CachedCopyWatch::stop() {
    m_stopped = true;
    if (const auto watcher = std::exchange(m_watcher, nullptr))
        watcher->stop();
}

void CachedCopyWatch::dispose() {
    stop();
}

} // namespace tovra
