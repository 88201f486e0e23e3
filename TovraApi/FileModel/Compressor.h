#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/FileModel/File.h"

#include <memory>

namespace tovra {

class FileSystem;

// Writes archives: items copied into the root of the file system open() gives end up in the archive.
class Compressor : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<Compressor>(); }

    // The file system for the archive to create at file. Throws TovraError.
    virtual std::shared_ptr<FileSystem> open(const File& file) = 0;
};

} // namespace tovra
