#pragma once

#include "Kasbel/ArchiveNode.h"
#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Path.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct archive;
struct archive_entry;

namespace kasbel {

enum class SeekResult { found = 0, behind = 1, notFound = 2 };

// Bounds on the header walk, so that a crafted archive cannot make it run unbounded: the number of
// entries, and the uncompressed bytes of entry data the walk has to get past. The byte bound is
// maxExpandedBytes or maxExpansionRatio times the archive file's size, whichever is larger.
struct ArchiveLimits {
    std::uint64_t maxEntries = 1'000'000;
    std::uint64_t maxExpandedBytes = std::uint64_t{16} << 30;
    std::uint64_t maxExpansionRatio = 100;
};

// One sequential reader over an archive file: lists entry headers into a tree, or positions itself on an
// entry by number and streams its data. Not thread-safe; the file system hands it to one stream at a time.
// Once a seek starts streaming, a thread of the reader's own walks on and decompresses the data of the
// entries from the one sought onwards into a bounded queue, so that decompression runs beside whatever the
// stream's reader does with the bytes; entries a seek passes over are skipped without their data.
class Archive {
public:
    // Entries whose name is longer than this, or has more components, are skipped.
    static constexpr std::size_t kMaxNameBytes = 4096;
    static constexpr std::size_t kMaxNameComponents = 1024;

    // Opens the archive at a local path with every filter and format; throws TovraError.
    explicit Archive(const std::string& path, ArchiveLimits limits = {});
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Reads every remaining header into tree; withInfo fills sizes, modes, dates and link texts. Throws
    // TovraError E2BIG past the entry limit and EFBIG past the byte limit, saying which was reached.
    void readHeaders(bool withInfo, ArchiveNode& tree);
    // Places the reader on entry index, whose path must be path. An entry whose data was read already
    // is behind: a sequential reader cannot give it again. Not after readHeaders.
    SeekResult seek(std::uint64_t index, const tovra::Path& path);
    // The positioned entry's next bytes; 0 at its end. Throws TovraError.
    std::int64_t read(std::span<std::uint8_t> buffer);
    // Stops the read-ahead thread (waiting for the piece it is reading) and frees the reader; a read
    // waiting on another thread then fails with EBADF. Idempotent.
    void close();

    bool isClosed() const { return m_closed; }
    // Why the header walk stopped before the end (a truncated or corrupt archive), with libarchive's
    // message; none while the archive reads whole.
    const std::optional<tovra::TovraError>& damage() const { return m_damage; }
    std::uint64_t currentIndex() const { return m_currentIndex; }

    // The tree path of a header's name: the UTF-8 name or else its bytes, normalised below "/"; none for
    // names over the limits and names that normalise to the root.
    static std::optional<tovra::Path> entryPath(const char* utf8Name, const char* rawName);

private:
    // The next header (ARCHIVE_WARN counts as read, ARCHIVE_RETRY is retried); false at the end or on an
    // error, which damage() then tells.
    bool nextHeader(struct archive_entry** entry);

    // Throws when the walk, about to pass entry number with size bytes of data, would cross a limit.
    void checkLimits(std::uint64_t number, std::int64_t size);

    struct ReadAhead;
    // The read-ahead thread's walk from entry number after onwards.
    void readAhead(std::uint64_t after);

    struct archive* m_archive = nullptr;
    std::uint64_t m_maxEntries = 0;
    std::uint64_t m_maxBytes = 0;
    std::uint64_t m_walkedBytes = 0;
    std::atomic<bool> m_closed = false;
    std::uint64_t m_currentIndex = 0;
    std::optional<tovra::Path> m_currentPath;
    bool m_dataRead = false;
    std::optional<tovra::TovraError> m_damage;
    // Set by the first seek; from then on only its thread touches m_archive.
    std::unique_ptr<ReadAhead> m_readAhead;
};

} // namespace kasbel
