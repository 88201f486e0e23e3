#pragma once

#include "TovraApi/FileModel/FilePointer.h"

namespace tovra {

// The pointer over a file in hand.
class ResolvedFilePointer final : public FilePointer {
public:
    explicit ResolvedFilePointer(File file) : file(std::move(file)) {}

    File file;

    bool isLocal() const override;
    Path path() const override { return file.path(); }
    // Through the provider of the file's file system; none without a provider or when it refuses.
    std::optional<SerializedFilePointer> serialize() const override;
    std::optional<File> deserialize() const override { return file; }
};

} // namespace tovra
