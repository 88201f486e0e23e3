#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/SerializedFilePointer.h"

#include <optional>

namespace tovra {

// A reference to a file that can outlive the running application (panes and tabs open folders from
// one; the window state keeps them in their stored form).
class FilePointer {
public:
    virtual ~FilePointer() = default;

    virtual bool isLocal() const = 0;
    virtual Path path() const = 0;
    // The stored form, or none when the file cannot be stored.
    virtual std::optional<SerializedFilePointer> serialize() const = 0;
    // The file, or none when it can no longer be found.
    virtual std::optional<File> deserialize() const = 0;
};

} // namespace tovra
