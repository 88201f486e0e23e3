#pragma once

#include <functional>

namespace tovra {

// Something that holds a resource to be released at a known moment (an open iterator, a watcher, a
// registration). Whoever obtained it disposes it.
class Disposable {
public:
    virtual ~Disposable() = default;
    virtual void dispose() = 0;
};

namespace Internal {

// Runs its block at every dispose().
class BlockDisposable final : public Disposable {
public:
    explicit BlockDisposable(std::function<void()> block) : m_block(std::move(block)) {}
    void dispose() override { m_block(); }

private:
    std::function<void()> m_block;
};

} // namespace Internal

} // namespace tovra
