#pragma once

#include "TovraApi/Util/Disposable.h"

#include <functional>
#include <memory>

namespace tovra {

// Collects disposables; disposing the container disposes them. Implementations that override add()
// bring the block form back with `using DisposableContainer::add;`.
class DisposableContainer : public Disposable {
public:
    virtual void add(std::shared_ptr<Disposable> disposable) = 0;
    // Adds a disposable that runs block.
    void add(std::function<void()> block);
};

} // namespace tovra
