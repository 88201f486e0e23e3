/*
 * Stores lazy row data in chunks that copies share until one of them writes. Reads find the chunk,
 * then the slot; writes first detach whatever is shared.
 */
#include "Tovra/ListView/LazyPaneStateImpl.h"

namespace tovra {

namespace {

// Shared by every fresh generation; this static reference keeps it from ever being written.
const std::shared_ptr<std::vector<LazyItemStateImpl>>& emptyChunk() {
    static const auto chunk = std::make_shared<std::vector<LazyItemStateImpl>>(LazyPaneStateImpl::chunkSize);
    return chunk;
}

} // namespace

const LazyItemStateImpl& LazyItemStateImpl::empty() {
    static const LazyItemStateImpl item;
    return item;
}

// Rounds up to whole chunks: 600 entries take 3, and 0 take none.
LazyPaneStateImpl::LazyPaneStateImpl(std::size_t count)
    : m_stamp(platform::randomUuid()), m_count(count),
      m_chunks(std::make_shared<Chunks>((count + chunkSize - 1) / chunkSize, emptyChunk())),
      m_owners(std::make_shared<Names>()), m_groups(std::make_shared<Names>()) {}

const LazyItemStateImpl& LazyPaneStateImpl::itemState(std::int64_t rawIndex) const {
    if (rawIndex < 0 || static_cast<std::size_t>(rawIndex) >= m_count)
        return LazyItemStateImpl::empty();
    const auto index = static_cast<std::size_t>(rawIndex);
    // Index 300 is slot 44 of chunk 1.
    return (*(*m_chunks)[index / chunkSize])[index % chunkSize];
}

void LazyPaneStateImpl::setItemState(std::int64_t rawIndex, LazyItemStateImpl item) {
    const auto index = static_cast<std::size_t>(rawIndex);
    // The list has to be detached first: cloning it raises each chunk's holder count, which makes
    // the outer call clone the chunk too instead of writing into another copy's data.
    Chunk& chunk = detached(detached(m_chunks)[index / chunkSize]);
    chunk[index % chunkSize] = std::move(item);
}

} // namespace tovra
