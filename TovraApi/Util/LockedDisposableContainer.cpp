#include "TovraApi/Util/LockedDisposableContainer.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

LockedDisposableContainer::LockedDisposableContainer(std::vector<std::shared_ptr<Disposable>> items)
    : m_items(std::move(items)) {}

LockedDisposableContainer::~LockedDisposableContainer() {
    Internal::disposeOnRelease(*this);
}

void LockedDisposableContainer::add(std::shared_ptr<Disposable>) {
    // The disposable would never be disposed here; the caller must learn that.
    throw GenericErrors::unsupported();
}

void LockedDisposableContainer::dispose() {
    synchronized(this, [&] {
        if (m_disposed)
            return;
        m_disposed = true;
        Internal::disposeAll(m_items);
    });
}

} // namespace tovra
