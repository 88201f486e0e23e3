#pragma once

#include "TovraApi/FileModel/ExtendedAttributeSupport.h"

#include <cstdint>

namespace tovra {

// Extended attributes of local items, with the l*xattr calls: an operation on a symbolic link acts on
// the link itself. Names are bytes. Listing gives only the "user." namespace, the one that copies carry
// over; reading, writing and removing take any name the system accepts.
//
// A missing attribute and one with an empty value both fail to read with ENODATA
// (POSIXErrors::attributeNotFound()); a value of maxSize bytes or more fails with ENOMEM before
// anything is read; a list or value that changes between measuring and reading fails with EIO.
class LocalFileSystemExtendedAttributeSupport final : public ExtendedAttributeSupport {
public:
    static constexpr std::int64_t defaultMaxSize = 0x10000000; // 256 MiB

    explicit LocalFileSystemExtendedAttributeSupport(std::int64_t maxSize = defaultMaxSize)
        : m_maxSize(maxSize) {}

    std::int64_t maxSize() const { return m_maxSize; }

    std::vector<std::string> listAttributes(const Path& path, const FileData& data) override;
    std::vector<std::uint8_t> readAttribute(const Path& path, const FileData& data,
                                            std::string_view name) override;
    void writeAttribute(const Path& path, const FileData& data, std::string_view name,
                        std::span<const std::uint8_t> value) override;
    void removeAttribute(const Path& path, const FileData& data, std::string_view name) override;

private:
    std::int64_t m_maxSize;
};

} // namespace tovra
