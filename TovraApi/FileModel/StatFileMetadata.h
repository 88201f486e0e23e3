#pragma once

#include "TovraApi/FileModel/FileMetadata.h"

#include <cstdint>
#include <ctime>
#include <optional>

namespace tovra {

// Metadata that knows the type, permissions and size of its file.
class StatFileMetadata : public virtual FileMetadata {
public:
    // File-type and permission bits as in the POSIX status record.
    virtual std::uint16_t mode() const = 0;
    virtual std::int64_t size() const = 0;
    // The modification time to the nanosecond, where the record holds it.
    virtual std::optional<timespec> modificationTime() const { return std::nullopt; }
};

} // namespace tovra
