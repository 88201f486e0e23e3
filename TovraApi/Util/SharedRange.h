#pragma once

#include <memory>
#include <utility>

namespace tovra {

// A read-only view of a shared container that keeps it alive: a snapshot of a process-wide table that
// may be replaced while the view is read.
template <class Container> class SharedRange {
public:
    explicit SharedRange(std::shared_ptr<const Container> container) : m_container(std::move(container)) {}

    auto begin() const { return m_container->begin(); }
    auto end() const { return m_container->end(); }

private:
    std::shared_ptr<const Container> m_container;
};

} // namespace tovra
