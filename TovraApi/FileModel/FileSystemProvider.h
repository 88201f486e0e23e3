#pragma once

#include "TovraApi/Core/Extension.h"
#include "TovraApi/FileModel/File.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovra {

// Turns the files of one kind of file system into storable bytes and back, under its id ("core.local",
// "core.url").
class FileSystemProvider : public Extension {
public:
    ExtensionType extensionType() const override { return extensionTypeOf<FileSystemProvider>(); }

    virtual std::string id() const = 0;
    // Bytes from which deserialize() finds the file again; none when it cannot be stored this way.
    virtual std::optional<std::vector<std::uint8_t>> serialize(const File& file) = 0;
    // The file the bytes name, or none.
    virtual std::optional<File> deserialize(std::span<const std::uint8_t> data) = 0;
};

} // namespace tovra
