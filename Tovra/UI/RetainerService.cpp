#include "Tovra/UI/RetainerService.h"

namespace tovra {

void RetainerService::retain(std::shared_ptr<void> object) {
    if (object)
        m_retainedObjects.try_emplace(object.get(), std::move(object));
}

void RetainerService::release(const void* object) {
    // Moved out first: the object's destructor may call back into the service.
    const auto found = m_retainedObjects.find(object);
    if (found == m_retainedObjects.end())
        return;
    const auto held = std::move(found->second);
    m_retainedObjects.erase(found);
}

} // namespace tovra
