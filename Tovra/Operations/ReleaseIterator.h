#pragma once

#include "TovraApi/FileModel/RecursiveFileIterator.h"

#include <memory>

namespace tovra {

// Disposes a walk held in a task's state and lets go of it; nothing when none is held.
inline void releaseIterator(std::shared_ptr<RecursiveFileIterator>& iterator) {
    if (iterator) {
        iterator->dispose();
        iterator.reset();
    }
}

} // namespace tovra
