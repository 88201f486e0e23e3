/*
 * Drains the front walk before asking the next one; an exception from next() leaves that walk at
 * the front, still to be disposed.
 */
#include "TovraApi/FileModel/CombinedRecursiveFileIterator.h"

namespace tovra {

std::optional<RecursiveFileIteratorEntry> CombinedRecursiveFileIterator::next() {
    while (!m_iterators.empty()) {
        if (auto entry = m_iterators.front()->next())
            return entry;
        m_iterators.pop_front();
    }
    return std::nullopt;
}

void CombinedRecursiveFileIterator::dispose() {
    for (const auto& iterator : m_iterators)
        iterator->dispose();
}

} // namespace tovra
