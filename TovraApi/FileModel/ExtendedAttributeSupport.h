/*
 * An interface for listing, reading, writing and removing an item's named attributes, where each
 * call takes the item's path together with the data attached to it.
 */
#pragma once

#include "TovraApi/FileModel/FileMetadata.h"
#include "TovraApi/FileModel/Path.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovra {

// Extended attributes of a file system's items. Every operation throws TovraError.
class ExtendedAttributeSupport {
public:
    // Virtual, so that deleting through this base runs the implementation's destructor.
    virtual ~ExtendedAttributeSupport() = default;

    virtual std::vector<std::string> listAttributes(const Path& path, const FileData& data) = 0;
    virtual std::vector<std::uint8_t> readAttribute(const Path& path, const FileData& data,
                                                    std::string_view name) = 0;
    // Name and value are views; an implementation must copy what it keeps beyond the call.
    virtual void writeAttribute(const Path& path, const FileData& data, std::string_view name,
                                std::span<const std::uint8_t> value) = 0;
    virtual void removeAttribute(const Path& path, const FileData& data, std::string_view name) = 0;
};

} // namespace tovra
