/*
 * Drains a listing into a vector and disposes the iterator on both ways out, normal and failing.
 */
#include "TovraApi/FileModel/FileIterator.h"

namespace tovra {

std::vector<File> FileIterator::toArray(std::int64_t limit) {
    std::vector<File> files;
    try {
        auto file = next();
        while (file) {
            files.push_back(std::move(*file));
            // Checked before the next pull, so no file is taken from the iterator and then
            // dropped: a limit of 2 calls next() twice.
            if (limit > 0 && static_cast<std::int64_t>(files.size()) >= limit)
                break;
            file = next();
        }
    } catch (...) {
        dispose();
        throw;
    }
    dispose();
    return files;
}

} // namespace tovra
