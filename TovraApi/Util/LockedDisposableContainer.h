#pragma once

#include "TovraApi/Util/DisposableContainer.h"

#include <memory>
#include <vector>

namespace tovra {

// Holds a list fixed when it is made and disposes it once: at the first dispose(), or when released.
// A failing item stops none of the others; dispose() throws the first failure, the release logs it.
// Nothing may be added: add() throws GenericErrors::unsupported() and changes nothing. Long-lived file
// systems that are never disposed hold an empty one.
class LockedDisposableContainer final : public DisposableContainer {
public:
    LockedDisposableContainer() = default;
    explicit LockedDisposableContainer(std::vector<std::shared_ptr<Disposable>> items);
    ~LockedDisposableContainer() override;
    LockedDisposableContainer(const LockedDisposableContainer&) = delete;
    LockedDisposableContainer& operator=(const LockedDisposableContainer&) = delete;

    using DisposableContainer::add;
    void add(std::shared_ptr<Disposable> disposable) override;
    void dispose() override;

private:
    std::vector<std::shared_ptr<Disposable>> m_items;
    bool m_disposed = false;
};

} // namespace tovra
