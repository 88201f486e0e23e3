#pragma once

#include <optional>
#include <utility>

namespace tovra {

namespace Internal {

struct ObjectLockEntry;

// Holds the recursive lock that belongs to an object's address while the guard lives. Locks are made
// on demand and dropped once nobody holds or waits for them.
class ObjectLock {
public:
    explicit ObjectLock(const void* object);
    ~ObjectLock();
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    const void* m_object;
    ObjectLockEntry* m_entry;
};

// Sets the current thread's file-access mark for its lifetime and puts the previous one back after.
class FileAccessScope {
public:
    FileAccessScope();
    ~FileAccessScope();
    FileAccessScope(const FileAccessScope&) = delete;
    FileAccessScope& operator=(const FileAccessScope&) = delete;

private:
    std::optional<bool> m_previous;
};

} // namespace Internal

// Runs block under the recursive lock of the object at lock (any object; the disposable containers take
// their own lock this way). The thread that holds the lock may take it again.
template <class Block> decltype(auto) synchronized(const void* lock, Block&& block) {
    Internal::ObjectLock guard(lock);
    return std::forward<Block>(block)();
}

// Runs block with the current thread marked as allowed to touch files (code that must read or write
// files on the main thread); nested calls and throwing blocks restore the outer mark.
template <class Block> decltype(auto) allowFileAccessInMainThread(Block&& block) {
    Internal::FileAccessScope scope;
    return std::forward<Block>(block)();
}

// The current thread's file-access mark: absent outside allowFileAccessInMainThread().
std::optional<bool> fileAccessAllowedMark();

// Called by file systems at the start of their file operations. Has no effect on the operation; builds
// without NDEBUG log file access on the main thread outside allowFileAccessInMainThread().
void assertFileAccessAllowed();

} // namespace tovra
