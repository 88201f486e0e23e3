/*
 * Keeps one process-wide table of recursive locks keyed by object address, and one file-access
 * mark per thread. The guards behind synchronized() and allowFileAccessInMainThread() change this
 * state on construction and undo it on destruction.
 */
#include "TovraApi/Util/Threads.h"

#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Log/Log.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace tovra {

namespace {

thread_local std::optional<bool> t_fileAccessAllowed;

} // namespace

namespace Internal {

struct ObjectLockEntry {
    std::recursive_mutex mutex;
    std::size_t users = 0; // holders and waiters
};

namespace {

struct LockTable {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<ObjectLockEntry>> entries;
};

LockTable& lockTable() {
    // Never destroyed: objects may be locked while the process exits.
    static auto* table = new LockTable;
    return *table;
}

} // namespace

ObjectLock::ObjectLock(const void* object) : m_object(object) {
    auto& table = lockTable();
    {
        std::lock_guard lock(table.mutex);
        auto& entry = table.entries[object];
        if (!entry)
            entry = std::make_unique<ObjectLockEntry>();
        // Counted before waiting, so that a releasing holder sees this user and leaves the entry
        // in the table.
        ++entry->users;
        m_entry = entry.get();
    }
    // Taken after the table's mutex is released; waiting under it would block users of all other
    // objects too.
    m_entry->mutex.lock();
}

ObjectLock::~ObjectLock() {
    m_entry->mutex.unlock();
    auto& table = lockTable();
    std::lock_guard lock(table.mutex);
    // At zero there is neither holder nor waiter, so nobody still points to the entry.
    if (--m_entry->users == 0)
        table.entries.erase(m_object);
}

FileAccessScope::FileAccessScope() : m_previous(t_fileAccessAllowed) {
    t_fileAccessAllowed = true;
}

FileAccessScope::~FileAccessScope() {
    t_fileAccessAllowed = m_previous;
}

} // namespace Internal

std::optional<bool> fileAccessAllowedMark() {
    return t_fileAccessAllowed;
}

void assertFileAccessAllowed() {
#ifndef NDEBUG
    if (platform::MainQueue::isMainThread() && !t_fileAccessAllowed.value_or(false))
        platform::logDebug("File access on the main thread outside allowFileAccessInMainThread()");
#endif
}

} // namespace tovra
