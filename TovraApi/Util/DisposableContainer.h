#pragma once

#include "TovraApi/Util/Disposable.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovra {

// Collects disposables; disposing the container disposes them, every one of them even when some fail:
// dispose() throws the first failure after the last item. Implementations that override add() bring
// the block form back with `using DisposableContainer::add;`.
class DisposableContainer : public Disposable {
public:
    virtual void add(std::shared_ptr<Disposable> disposable) = 0;
    // Adds a disposable that runs block.
    void add(std::function<void()> block);
};

namespace Internal {

// Disposes every item in order; a failing item stops none of the others. Throws the first failure
// after the last item and logs the later ones.
void disposeAll(const std::vector<std::shared_ptr<Disposable>>& items);

// For a container's destructor: disposes it and logs a failure instead of throwing it.
void disposeOnRelease(Disposable& container) noexcept;

} // namespace Internal

} // namespace tovra
