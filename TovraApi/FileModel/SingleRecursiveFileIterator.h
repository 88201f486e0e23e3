/*
 * Hands out one stored entry on the first next() and nothing afterwards.
 */
#pragma once

#include "TovraApi/FileModel/RecursiveFileIterator.h"

namespace tovra {

// A walk of exactly one entry.
class SingleRecursiveFileIterator final : public RecursiveFileIterator {
public:
    explicit SingleRecursiveFileIterator(RecursiveFileIteratorEntry entry) : m_entry(std::move(entry)) {}

    std::optional<RecursiveFileIteratorEntry> next() override {
        if (m_visited)
            return std::nullopt;
        m_visited = true;
        return m_entry;
    }
    // Nothing is held, and disposing does not end the walk: an entry not yet taken still comes
    // out.
    void dispose() override {}

private:
    RecursiveFileIteratorEntry m_entry;
    bool m_visited = false;
};

} // namespace tovra
