#pragma once

#include "TovraApi/FileModel/RecursiveFileIteratorEntry.h"
#include "TovraApi/Util/Disposable.h"

#include <optional>
#include <vector>

namespace tovra {

// A walk of a whole subtree. Never fails: failures met on the way are entries. There is no way to skip
// a folder's contents. Disposed by whoever obtained it; implementations that hold an OS resource also
// release it when destroyed, and releasing twice does nothing.
class RecursiveFileIterator : public Disposable {
public:
    // The next entry, or nothing once the walk is over.
    virtual std::optional<RecursiveFileIteratorEntry> next() = 0;

    // Every remaining entry in order; then disposes the iterator.
    std::vector<RecursiveFileIteratorEntry> toArray();
};

} // namespace tovra
