#pragma once

#include "TovraApi/Plugins/Service.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace tovra {

// Keeps alive objects that nobody else holds (a small window's controller while its window is open) until
// they let go. The service never releases anything by itself. Main thread only.
class RetainerService final : public Service {
public:
    void reloadConfiguration() override {}

    // Holds the object; retaining it again changes nothing.
    void retain(std::shared_ptr<void> object);
    // Lets the object go; nothing happens for one that is not held.
    void release(const void* object);
    bool isRetained(const void* object) const { return m_retainedObjects.contains(object); }
    std::size_t count() const { return m_retainedObjects.size(); }

private:
    std::unordered_map<const void*, std::shared_ptr<void>> m_retainedObjects;
};

} // namespace tovra
