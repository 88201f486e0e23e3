/*
 * Carries one reading of a volume's statistics from the code that took it to the code that shows
 * or compares it. Everything is set in the constructor and only read afterwards through the
 * getters, so the numbers do not follow the volume as it fills up; a fresh reading needs a new
 * object.
 */
#pragma once

#include "TovraApi/FileModel/StorageDeviceFlags.h"

#include <array>
#include <cstdint>
#include <string>

namespace tovra {

// The mounted volume that holds a file, as its volume statistics describe it. A plain value.
class StorageDeviceInfo {
public:
    // The identifier of a mounted file system: a pair of numbers.
    using FileSystemId = std::array<std::int32_t, 2>;

    // Five 64-bit counts stand in a row, then three strings, so the compiler does not notice two
    // swapped arguments; keep to the order of the parameters. Values are stored as given, with no
    // check that, say, the free count is within the total.
    StorageDeviceInfo(FileSystemId id, std::uint32_t ownerId, std::uint32_t blockSize,
                      std::uint32_t transferBlockSize, std::uint64_t totalBlockCount,
                      std::uint64_t freeBlockCount, std::uint64_t availableBlockCount,
                      std::uint64_t totalNodeCount, std::uint64_t freeNodeCount, std::string typeName,
                      std::string mountPath, std::string fileSystemFilePath, StorageDeviceFlags flags)
        : m_id(id), m_ownerId(ownerId), m_blockSize(blockSize), m_transferBlockSize(transferBlockSize),
          m_totalBlockCount(totalBlockCount), m_freeBlockCount(freeBlockCount),
          m_availableBlockCount(availableBlockCount), m_totalNodeCount(totalNodeCount),
          m_freeNodeCount(freeNodeCount), m_typeName(std::move(typeName)), m_mountPath(std::move(mountPath)),
          m_fileSystemFilePath(std::move(fileSystemFilePath)), m_flags(flags) {}

    const FileSystemId& id() const { return m_id; }
    std::uint32_t ownerId() const { return m_ownerId; }
    std::uint32_t blockSize() const { return m_blockSize; }
    std::uint32_t transferBlockSize() const { return m_transferBlockSize; }
    // This and the next two getters count blocks, not bytes.
    std::uint64_t totalBlockCount() const { return m_totalBlockCount; }
    std::uint64_t freeBlockCount() const { return m_freeBlockCount; }
    // Free blocks an unprivileged user may take.
    std::uint64_t availableBlockCount() const { return m_availableBlockCount; }
    std::uint64_t totalNodeCount() const { return m_totalNodeCount; }
    std::uint64_t freeNodeCount() const { return m_freeNodeCount; }
    // The strings are returned by reference and live only as long as this object; copy one to keep
    // it longer.
    const std::string& typeName() const { return m_typeName; }
    const std::string& mountPath() const { return m_mountPath; }
    // The device or source the volume was mounted from.
    const std::string& fileSystemFilePath() const { return m_fileSystemFilePath; }
    StorageDeviceFlags flags() const { return m_flags; }

    // Compares every field, the free counts included, so two readings of one volume differ once a
    // block is taken. To ask whether two readings concern the same mounted file system, compare
    // id() instead.
    bool operator==(const StorageDeviceInfo&) const = default;

private:
    FileSystemId m_id;
    std::uint32_t m_ownerId;
    std::uint32_t m_blockSize;
    std::uint32_t m_transferBlockSize;
    std::uint64_t m_totalBlockCount;
    std::uint64_t m_freeBlockCount;
    std::uint64_t m_availableBlockCount;
    std::uint64_t m_totalNodeCount;
    std::uint64_t m_freeNodeCount;
    std::string m_typeName;
    std::string m_mountPath;
    std::string m_fileSystemFilePath;
    StorageDeviceFlags m_flags;
};

} // namespace tovra
