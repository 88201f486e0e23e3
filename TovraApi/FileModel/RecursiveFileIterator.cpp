#include "TovraApi/FileModel/RecursiveFileIterator.h"

namespace tovra {

std::vector<RecursiveFileIteratorEntry> RecursiveFileIterator::toArray() {
    std::vector<RecursiveFileIteratorEntry> entries;
    try {
        while (auto entry = next())
            entries.push_back(std::move(*entry));
    } catch (...) {
        // next() is not meant to throw, but an OS resource must still be let go.
        dispose();
        throw;
    }
    dispose();
    return entries;
}

} // namespace tovra
