#pragma once

#include "TovraApi/FileModel/StatFileMetadata.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tovra {

// A complete status record of one item, links not followed, as the local file system attaches it to the
// files a walk yields. readInfo takes its stat group from it instead of asking the disk again.
class LocalStatMetadata final : public StatFileMetadata {
public:
    // stx_mask tells which fields hold values; a record without STATX_BTIME has no creation date.
    explicit LocalStatMetadata(const struct statx& record) : m_record(record) {}
    // A record from stat(2), which has no creation date.
    static struct statx fromStat(const struct stat& record);

    const struct statx& record() const { return m_record; }

    std::uint16_t mode() const override { return m_record.stx_mode; }
    std::int64_t size() const override { return static_cast<std::int64_t>(m_record.stx_size); }
    std::optional<timespec> modificationTime() const override {
        if (!(m_record.stx_mask & STATX_MTIME))
            return std::nullopt;
        return timespec{m_record.stx_mtime.tv_sec, static_cast<long>(m_record.stx_mtime.tv_nsec)};
    }

private:
    struct statx m_record;
};

} // namespace tovra
