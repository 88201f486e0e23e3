#pragma once

#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <deque>
#include <memory>
#include <vector>

namespace tovra {

// The walks one after the other. A member that runs dry is released, not disposed; dispose() disposes,
// front to back, the members not yet run dry.
class CombinedRecursiveFileIterator final : public RecursiveFileIterator {
public:
    template <class... Iterators>
    explicit CombinedRecursiveFileIterator(std::shared_ptr<Iterators>... iterators)
        : m_iterators{std::shared_ptr<RecursiveFileIterator>(std::move(iterators))...} {}
    explicit CombinedRecursiveFileIterator(std::vector<std::shared_ptr<RecursiveFileIterator>> iterators)
        : m_iterators(iterators.begin(), iterators.end()) {}

    std::optional<RecursiveFileIteratorEntry> next() override;
    void dispose() override;

private:
    std::deque<std::shared_ptr<RecursiveFileIterator>> m_iterators;
};

} // namespace tovra
