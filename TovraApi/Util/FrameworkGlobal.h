#pragma once

#include "Platform/Dispatch/MainQueue.h"
#include "TovraApi/Util/Fatal.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace tovra::Internal {

// A process-wide pointer the framework's initialisation sets once, on the main thread; afterwards it
// never changes, so any thread may read it. Reading it before, setting it twice, off the main thread
// or to null stops the process: those are faults of the host program. Make one with new and never delete
// it, so that it can be read while the process exits.
template <class T> class FrameworkGlobal {
public:
    // name: what readers call it ("localFileSystem"); what: the value in messages ("a local file system").
    FrameworkGlobal(const char* name, const char* what) : m_name(name), m_what(what) {}

    const std::shared_ptr<T>& get() const {
        if (!isSet())
            fatalError(std::string(m_name) + " was read before the framework was initialised");
        return m_value;
    }

    void set(std::shared_ptr<T> value) {
        if (!platform::MainQueue::isMainThread())
            fatalError("the framework must be initialised on the main thread");
        if (isSet())
            fatalError("the framework was initialised twice");
        if (!value)
            fatalError(std::string("the framework was initialised without ") + m_what);
        m_value = std::move(value);
        m_set.store(true, std::memory_order_release);
    }

    bool isSet() const { return m_set.load(std::memory_order_acquire); }

private:
    const char* m_name;
    const char* m_what;
    std::shared_ptr<T> m_value;
    // Stored after the value; readers that see it see the value.
    std::atomic<bool> m_set{false};
};

} // namespace tovra::Internal
