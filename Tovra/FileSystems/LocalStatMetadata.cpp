/*
 * Recasts a stat(2) record in the layout of statx(2), so that records from either call can be held
 * and read the same way.
 */
#include "Tovra/FileSystems/LocalStatMetadata.h"

#include <sys/sysmacros.h>

namespace tovra {

struct statx LocalStatMetadata::fromStat(const struct stat& record) {
    struct statx result {};
    // The mask claims the basic fields but not STATX_BTIME, so the zeroed birth time is not taken
    // for a real date.
    result.stx_mask = STATX_BASIC_STATS;
    result.stx_mode = static_cast<std::uint16_t>(record.st_mode);
    result.stx_nlink = static_cast<std::uint32_t>(record.st_nlink);
    result.stx_uid = record.st_uid;
    result.stx_gid = record.st_gid;
    result.stx_ino = record.st_ino;
    result.stx_size = static_cast<std::uint64_t>(record.st_size);
    result.stx_blocks = static_cast<std::uint64_t>(record.st_blocks);
    result.stx_blksize = static_cast<std::uint32_t>(record.st_blksize);
    // statx keeps device numbers in two halves: an st_dev of 0x801 becomes major 8 and minor 1.
    result.stx_dev_major = major(record.st_dev);
    result.stx_dev_minor = minor(record.st_dev);
    result.stx_rdev_major = major(record.st_rdev);
    result.stx_rdev_minor = minor(record.st_rdev);
    result.stx_atime = {record.st_atim.tv_sec, static_cast<std::uint32_t>(record.st_atim.tv_nsec), 0};
    result.stx_mtime = {record.st_mtim.tv_sec, static_cast<std::uint32_t>(record.st_mtim.tv_nsec), 0};
    result.stx_ctime = {record.st_ctim.tv_sec, static_cast<std::uint32_t>(record.st_ctim.tv_nsec), 0};
    return result;
}

} // namespace tovra
