/*
 * Follows edits to a local copy and decides at disposal whether they go back to the original. File
 * reads run on a serial queue, and their results are posted to the main queue, where the flags,
 * the snapshot and the watcher are touched. Start, events and disposal all take this same two-step
 * path, so they reach the main thread in the order they were queued. The copy is removed last,
 * after any write-back has reported back.
 */
#include "Tovra/Actions/Open/UpdateFileSystemOriginRoutine.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SerialQueue.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileWatcher.h"

namespace tovra {

UpdateFileSystemOriginRoutine::UpdateFileSystemOriginRoutine(const CachedFile& copy, Environment environment,
                                                             std::function<void()> deleteCopy)
    : m_original(copy.original), m_name(copy.original.path().name()), m_local(copy.local),
      m_environment(std::move(environment)), m_deleteCopy(std::move(deleteCopy)),
      m_queue(std::make_unique<platform::SerialQueue>("updateFileSystemOrigin")) {}

// Defined here because the header only forward-declares SerialQueue, and unique_ptr needs the
// complete type to delete it.
UpdateFileSystemOriginRoutine::~UpdateFileSystemOriginRoutine() = default;

std::shared_ptr<UpdateFileSystemOriginRoutine>
UpdateFileSystemOriginRoutine::make(const CachedFile& copy, Environment environment,
                                    std::function<void()> deleteCopy) {
    // The constructor is private, so make_shared can't reach it. A shared_ptr must own the object
    // before shared_from_this or weak_from_this is used.
    std::shared_ptr<UpdateFileSystemOriginRoutine> routine(
        new UpdateFileSystemOriginRoutine(copy, std::move(environment), std::move(deleteCopy)));
    // Neither flag is ever set for a file opened in place, so disposing goes straight to
    // removeCopy.
    if (copy.local == copy.original)
        return routine;
    // The copy as handed over tells a re-created but unchanged copy from an edited one.
    routine->m_queue->async([routine] {
        auto snapshot = CachedCopyWatch::readCopyInfo(routine->m_local);
        platform::MainQueue::shared().async(
            [routine, snapshot = std::move(snapshot)] { routine->watch(snapshot); });
    });
    return routine;
}

void UpdateFileSystemOriginRoutine::watch(std::optional<FileInfo> snapshot) {
    if (m_disposed)
        return;
    m_snapshot = std::move(snapshot);
    try {
        // The callback holds the routine weakly: the routine owns the watcher, and a strong
        // capture could keep both alive in a cycle.
        m_watcher = m_local.fileSystem()->watch(
            m_local.path(), FileWatchMode::file,
            [weak = weak_from_this()](FileWatcher&, const FileWatcherEvent& event) {
                if (const auto self = weak.lock())
                    self->handle(event);
            });
    } catch (...) {
        // Without a watcher no change is seen and nothing is written back.
        m_watcher = nullptr;
    }
}

void UpdateFileSystemOriginRoutine::handle(const FileWatcherEvent& event) {
    if (event.path() != m_local.path().rawValue())
        return;
    // The copy is read in event order off the main thread; the flags change on the main thread.
    m_queue->async([self = shared_from_this(), kind = event.kind()] {
        platform::MainQueue::shared().async([self, kind, now = CachedCopyWatch::readCopyInfo(self->m_local)] {
            self->apply(CachedCopyWatch::judge(kind, now, self->m_snapshot));
        });
    });
}

void UpdateFileSystemOriginRoutine::apply(CachedCopyWatch::Outcome outcome) {
    if (m_disposed)
        return;
    switch (outcome) {
    case CachedCopyWatch::Outcome::none:
        break;
    case CachedCopyWatch::Outcome::writeBack:
        // A save that deletes and then re-creates the copy may first yield stop and then
        // writeBack; clearing m_deleted lets the later outcome win. In the reverse order m_changed
        // stays set, but m_deleted blocks the write-back.
        m_changed = true;
        m_deleted = false;
        break;
    case CachedCopyWatch::Outcome::stop:
        m_deleted = true;
        break;
    }
}

void UpdateFileSystemOriginRoutine::dispose() {
    // After the events already received have been judged.
    m_queue->async(
        [self = shared_from_this()] { platform::MainQueue::shared().async([self] { self->finish(); }); });
}

void UpdateFileSystemOriginRoutine::finish() {
    // A repeated dispose ends here, so the write-back is submitted at most once.
    if (std::exchange(m_disposed, true))
        return;
    if (const auto watcher = std::exchange(m_watcher, nullptr))
        watcher->stop();
    if (!m_changed || m_deleted) {
        removeCopy();
        return;
    }
    // The callback holds the routine, so the copy stays in place until the write-back calls it. If
    // nothing was submitted, the copy is removed right below instead.
    const bool submitted = CachedCopyWatch::submitWriteBack(
        m_original, m_local, m_name, m_environment, {}, [self = shared_from_this()] { self->removeCopy(); });
    if (!submitted)
        removeCopy();
}

void UpdateFileSystemOriginRoutine::removeCopy() {
    // The function is cleared before it runs, so a second call finds it empty and does nothing.
    if (const auto remove = std::exchange(m_deleteCopy, nullptr))
        remove();
}

} // namespace tovra
