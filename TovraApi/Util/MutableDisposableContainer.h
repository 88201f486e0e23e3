#pragma once

#include "TovraApi/Util/DisposableContainer.h"

#include <memory>
#include <vector>

namespace tovra {

// Disposes what was added, in the order of adding, at dispose() and again for what was added since;
// disposes the rest when it is released. A failing item stops none of the others; dispose() throws the
// first failure, the release logs it. Adding and disposing take the container's own lock (the one
// synchronized(container, …) takes), and items are disposed under it.
class MutableDisposableContainer final : public DisposableContainer {
public:
    MutableDisposableContainer() = default;
    ~MutableDisposableContainer() override;
    MutableDisposableContainer(const MutableDisposableContainer&) = delete;
    MutableDisposableContainer& operator=(const MutableDisposableContainer&) = delete;

    using DisposableContainer::add;
    void add(std::shared_ptr<Disposable> disposable) override;
    void dispose() override;

private:
    std::vector<std::shared_ptr<Disposable>> m_items;
};

} // namespace tovra
