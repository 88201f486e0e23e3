#pragma once

#include <memory>

namespace tovra {

// What a file system attaches to each file it produces (a node of its tree, a status record) so that
// later operations on that file can skip a look-up. Only the file system that attached it reads it.
class FileMetadata {
public:
    virtual ~FileMetadata() = default;
};

// The metadata a File carries, if any. Shared, never changed after the file system made it.
using FileData = std::shared_ptr<const FileMetadata>;

} // namespace tovra
