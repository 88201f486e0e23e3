#include "TovraApi/Util/MutableDisposableContainer.h"

#include "TovraApi/Util/Threads.h"

#include <utility>

namespace tovra {

MutableDisposableContainer::~MutableDisposableContainer() {
    Internal::disposeOnRelease(*this);
}

void MutableDisposableContainer::add(std::shared_ptr<Disposable> disposable) {
    synchronized(this, [&] { m_items.push_back(std::move(disposable)); });
}

void MutableDisposableContainer::dispose() {
    synchronized(this, [&] {
        // Taken out first: an item that adds to this container while being disposed must neither
        // disturb the walk nor be dropped undisposed.
        const auto items = std::exchange(m_items, {});
        Internal::disposeAll(items);
    });
}

} // namespace tovra
