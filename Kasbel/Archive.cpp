#include "Kasbel/Archive.h"

#include "Kasbel/LibArchive.h"
#include "Platform/Text/Text.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Errors/TovraError.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace kasbel {

namespace {

constexpr int kMaxRetries = 16;
// The read-ahead queue's bound, and the most data one piece carries.
constexpr std::size_t kReadAheadBytes = std::size_t{4} << 20;
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
// Reads of the archive file.
constexpr std::size_t kFileBlockBytes = std::size_t{64} << 10;

const LibArchive& lib() {
    return LibArchive::get();
}

// The reader's errno with libarchive's own message ("Unrecognized archive format", "truncated gzip input"),
// which says more than the errno's.
tovra::TovraError archiveError(struct archive* archive) {
    const int number = archive ? lib().archive_errno(archive) : 0;
    auto error = tovra::TovraError::posixRaw(number > 0 ? number : EIO);
    const char* message = archive ? lib().archive_error_string(archive) : nullptr;
    if (message && *message && platform::text::isValidUtf8(message))
        error.setDescription(message);
    return error;
}

// A link's text: its UTF-8 form, else its bytes.
std::optional<std::string> linkText(const char* utf8Text, const char* rawText) {
    if (utf8Text && platform::text::isValidUtf8(utf8Text))
        return std::string(utf8Text);
    if (rawText)
        return std::string(rawText);
    return std::nullopt;
}

// Places node at path unless a symbolic link stands on the way: nothing is kept below a link, and a
// link takes no children.
void insertEntry(ArchiveNode& tree, const tovra::Path& path, ArchiveNode node) {
    const ArchiveNode* current = &tree;
    const auto names = path.nonRootComponents();
    for (std::size_t i = 0; i + 1 < names.size() && current; ++i) {
        current = current->children().find(names[i]);
        if (current && current->isSymbolicLink())
            return;
    }
    const bool isLink = node.isSymbolicLink();
    tree.insert(path, std::move(node));
    if (isLink)
        tree.modify(path, [](ArchiveNode& link) { link.setChildren({}); });
}

// The paths of the hard links below node.
void collectHardLinks(const ArchiveNode& node, const tovra::Path& path, std::vector<tovra::Path>& links) {
    if (node.dataPath)
        links.push_back(path);
    for (const auto& [name, child] : node.children())
        collectHardLinks(child, path.appendingComponent(name), links);
}

// Hard links take the number and size of the entry they name; one naming nothing streams nothing.
void resolveHardLinks(ArchiveNode& tree) {
    std::vector<tovra::Path> links;
    collectHardLinks(tree, tovra::Path::root(), links);
    for (const auto& link : links) {
        const ArchiveNode* node = tree.find(link);
        const ArchiveNode* target = tree.find(tovra::Path::get(*node->dataPath));
        const bool found =
            target && S_ISREG(target->entryMode) && !target->dataPath && target->entryIndex != 0;
        const auto index = found ? target->entryIndex : 0;
        const auto size = found ? target->entrySize : 0;
        tree.modify(link, [&](ArchiveNode& changed) {
            changed.entryIndex = index;
            changed.entrySize = size;
            if (!found)
                changed.dataPath.reset();
        });
    }
}

// Gives node and everything below it their archive order; returns node's.
std::uint64_t assignOrder(ArchiveNode& node) {
    std::uint64_t order = node.entryIndex;
    std::vector<std::string> names;
    names.reserve(node.children().size());
    for (const auto& [name, child] : node.children())
        names.push_back(name);
    for (const auto& name : names) {
        const auto childOrder = assignOrder(*node.children().findMutable(name));
        if (childOrder != 0 && (order == 0 || childOrder < order))
            order = childOrder;
    }
    node.orderIndex = order;
    return order;
}

} // namespace

// What the read-ahead thread found, in archive order, for the stream to take from the front.
struct Archive::ReadAhead {
    struct Item {
        enum class Kind { header, data, end, error };
        Kind kind = Kind::header;
        // The entry's number; at the end, the number of entries.
        std::uint64_t index = 0;
        std::optional<tovra::Path> path;
        std::vector<std::uint8_t> bytes;
        std::optional<tovra::TovraError> error;
    };

    void push(Item item) {
        const std::lock_guard lock(mutex);
        queuedBytes += item.bytes.size();
        items.push_back(std::move(item));
        if (streamWaiting)
            added.notify_one();
    }
    // With mutex held. A full queue wakes the thread once it is half empty, so that the two sides do not
    // take turns item by item.
    void popFront() {
        queuedBytes -= items.front().bytes.size();
        frontOffset = 0;
        items.pop_front();
        if (aheadWaiting && queuedBytes <= kReadAheadBytes / 2)
            taken.notify_one();
    }
    // With lock held: until an item or the stop.
    void waitForItem(std::unique_lock<std::mutex>& lock) {
        if (!items.empty() || stop)
            return;
        streamWaiting = true;
        added.wait(lock, [&] { return stop || !items.empty(); });
        streamWaiting = false;
    }

    std::mutex mutex;
    std::condition_variable added;
    std::condition_variable taken;
    std::deque<Item> items;
    std::size_t queuedBytes = 0;
    // The bytes of the front data item already read.
    std::size_t frontOffset = 0;
    // The entry the stream seeks: the thread skips earlier ones without their data and stops reading the
    // data of one the stream passed.
    std::uint64_t wanted = 0;
    bool stop = false;
    bool streamWaiting = false;
    bool aheadWaiting = false;
    std::thread thread;
};

Archive::Archive(const std::string& path, ArchiveLimits limits) : m_maxEntries(limits.maxEntries) {
    struct stat status {};
    const std::uint64_t fileSize =
        ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    const std::uint64_t scaled =
        limits.maxExpansionRatio != 0 && fileSize > UINT64_MAX / limits.maxExpansionRatio
            ? UINT64_MAX
            : fileSize * limits.maxExpansionRatio;
    m_maxBytes = std::max(limits.maxExpandedBytes, scaled);
    m_archive = lib().archive_read_new();
    if (!m_archive)
        throw tovra::POSIXErrors::of<EIO>();
    lib().archive_read_support_filter_all(m_archive);
    lib().archive_read_support_format_all(m_archive);
    if (lib().archive_read_open_filename(m_archive, path.c_str(), kFileBlockBytes) != ARCHIVE_OK) {
        const auto error = archiveError(m_archive);
        lib().archive_read_free(m_archive);
        m_archive = nullptr;
        m_closed = true;
        throw error;
    }
}

Archive::~Archive() {
    close();
}

std::optional<tovra::Path> Archive::entryPath(const char* utf8Name, const char* rawName) {
    std::string text;
    if (utf8Name && platform::text::isValidUtf8(utf8Name))
        text = utf8Name;
    else if (rawName)
        text = rawName;
    else
        return std::nullopt;
    if (text.empty() || text.size() > kMaxNameBytes)
        return std::nullopt;
    if (text.front() != '/')
        text.insert(text.begin(), '/');
    std::optional<tovra::Path> path;
    try {
        path = tovra::Path::get(text);
    } catch (const tovra::TovraError&) {
        return std::nullopt;
    }
    if (path->isRoot() || path->nonRootComponents().size() > kMaxNameComponents)
        return std::nullopt;
    return path;
}

void Archive::checkLimits(std::uint64_t number, std::int64_t size) {
    if (number > m_maxEntries) {
        auto error = tovra::TovraError::posix(E2BIG);
        error.setDescription("The archive has more than " + std::to_string(m_maxEntries) + " entries.");
        throw error;
    }
    // The declared size is checked before the data is skipped; the bytes the filters gave so far catch
    // entries without a size.
    m_walkedBytes += static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0));
    const auto filtered =
        static_cast<std::uint64_t>(std::max<la_int64_t>(lib().archive_filter_bytes(m_archive, 0), 0));
    if (std::max(m_walkedBytes, filtered) > m_maxBytes) {
        auto error = tovra::TovraError::posix(EFBIG);
        error.setDescription("The archive expands to more than " + std::to_string(m_maxBytes) + " bytes.");
        throw error;
    }
}

bool Archive::nextHeader(struct archive_entry** entry) {
    for (int attempt = 0; attempt <= kMaxRetries; ++attempt) {
        const int result = lib().archive_read_next_header(m_archive, entry);
        if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
            return true;
        if (result == ARCHIVE_EOF)
            return false;
        if (result != ARCHIVE_RETRY) {
            if (!m_damage)
                m_damage = archiveError(m_archive);
            return false;
        }
    }
    if (!m_damage)
        m_damage = archiveError(m_archive);
    return false;
}

void Archive::readHeaders(bool withInfo, ArchiveNode& tree) {
    if (m_closed || m_readAhead)
        return;
    std::uint64_t number = m_currentIndex;
    struct archive_entry* entry = nullptr;
    bool hasHardLinks = false;
    while (nextHeader(&entry)) {
        ++number;
        checkLimits(number, lib().archive_entry_size_is_set(entry) ? lib().archive_entry_size(entry) : 0);
        const auto path =
            entryPath(lib().archive_entry_pathname_utf8(entry), lib().archive_entry_pathname(entry));
        if (!path)
            continue;
        ArchiveNode node;
        node.entryIndex = number;
        if (withInfo) {
            node.entrySize = lib().archive_entry_size(entry);
            // Set-id bits are not carried out of an archive; a folder's sticky bit is.
            node.entryMode = static_cast<std::uint16_t>(lib().archive_entry_mode(entry) & (S_IFMT | 01777));
            node.dateCreated = lib().archive_entry_birthtime(entry);
            node.dateModified = lib().archive_entry_mtime(entry);
            if (node.isSymbolicLink())
                node.resolvedPath =
                    linkText(lib().archive_entry_symlink_utf8(entry), lib().archive_entry_symlink(entry));
            if (const char* hardLink = lib().archive_entry_hardlink(entry); hardLink && node.entrySize == 0) {
                if (const auto target = entryPath(lib().archive_entry_hardlink_utf8(entry), hardLink)) {
                    node.dataPath = target->rawValue();
                    node.entryMode = static_cast<std::uint16_t>(S_IFREG | (node.entryMode & 0777));
                    hasHardLinks = true;
                }
            }
        }
        insertEntry(tree, *path, std::move(node));
    }
    if (hasHardLinks)
        resolveHardLinks(tree);
    assignOrder(tree);
    m_currentPath.reset();
    m_currentIndex = number;
}

void Archive::readAhead(std::uint64_t after) {
    using Kind = ReadAhead::Item::Kind;
    auto& state = *m_readAhead;
    std::vector<std::uint8_t> piece(kPieceBytes);
    std::uint64_t number = after;
    // Skipping an entry of a compressed stream decompresses its data all the same: that is done here piece
    // by piece, so that close never waits for more than one piece. Otherwise libarchive skips, seeking past
    // the data where it can.
    const bool compressed = lib().archive_filter_count(m_archive) > 1;
    try {
        struct archive_entry* entry = nullptr;
        while (true) {
            {
                const std::lock_guard lock(state.mutex);
                if (state.stop)
                    return;
            }
            if (!nextHeader(&entry)) {
                state.push({Kind::end, number, std::nullopt, {}, m_damage});
                return;
            }
            ++number;
            checkLimits(number, lib().archive_entry_size_is_set(entry) ? lib().archive_entry_size(entry) : 0);
            bool keep = false;
            {
                const std::lock_guard lock(state.mutex);
                keep = number >= state.wanted;
            }
            if (!keep && !compressed)
                continue;
            if (keep)
                state.push(
                    {Kind::header,
                     number,
                     entryPath(lib().archive_entry_pathname_utf8(entry), lib().archive_entry_pathname(entry)),
                     {},
                     std::nullopt});
            while (true) {
                {
                    std::unique_lock lock(state.mutex);
                    if (keep && state.queuedBytes >= kReadAheadBytes) {
                        state.aheadWaiting = true;
                        state.taken.wait(lock, [&] {
                            return state.stop || state.wanted > number ||
                                   state.queuedBytes <= kReadAheadBytes / 2;
                        });
                        state.aheadWaiting = false;
                    }
                    if (state.stop)
                        return;
                    // The stream went past this entry: the rest of its data is not kept.
                    keep = keep && state.wanted <= number;
                }
                if (!keep && !compressed)
                    break;
                const auto count = lib().archive_read_data(m_archive, piece.data(), piece.size());
                if (count < 0) {
                    state.push({Kind::error, number, std::nullopt, {}, archiveError(m_archive)});
                    return;
                }
                if (count == 0)
                    break;
                if (keep)
                    state.push({Kind::data, number, std::nullopt,
                                std::vector<std::uint8_t>(piece.begin(), piece.begin() + count),
                                std::nullopt});
            }
        }
    } catch (const tovra::TovraError& error) {
        state.push({Kind::error, number, std::nullopt, {}, error});
    } catch (...) {
        state.push({Kind::error, number, std::nullopt, {}, tovra::TovraError::posixRaw(EIO)});
    }
}

SeekResult Archive::seek(std::uint64_t index, const tovra::Path& path) {
    using Kind = ReadAhead::Item::Kind;
    if (index == 0)
        return SeekResult::notFound;
    if (index == m_currentIndex)
        return m_dataRead ? SeekResult::behind : SeekResult::found;
    if (index < m_currentIndex || m_closed)
        return index < m_currentIndex ? SeekResult::behind : SeekResult::notFound;
    if (!m_readAhead) {
        m_readAhead = std::make_unique<ReadAhead>();
        m_readAhead->wanted = index;
        m_readAhead->thread = std::thread([this, after = m_currentIndex] { readAhead(after); });
    }
    auto& state = *m_readAhead;
    std::unique_lock lock(state.mutex);
    state.wanted = std::max(state.wanted, index);
    state.taken.notify_one();
    while (true) {
        state.waitForItem(lock);
        if (state.stop)
            return SeekResult::notFound;
        auto& item = state.items.front();
        switch (item.kind) {
        case Kind::data:
            state.popFront();
            break;
        case Kind::header:
            if (item.index < index) {
                state.popFront();
                break;
            } else {
                m_currentIndex = item.index;
                m_currentPath = std::move(item.path);
                m_dataRead = false;
                state.popFront();
                return m_currentIndex == index && m_currentPath == path ? SeekResult::found
                                                                        : SeekResult::notFound;
            }
        case Kind::end:
            // The end stays at the front for later seeks; entries up to it are behind from now on.
            m_currentIndex = item.index;
            m_currentPath.reset();
            m_dataRead = true;
            // The entry lies past the point where the archive broke off.
            if (item.error)
                throw *item.error;
            return SeekResult::notFound;
        case Kind::error:
            throw *item.error;
        }
    }
}

std::int64_t Archive::read(std::span<std::uint8_t> buffer) {
    using Kind = ReadAhead::Item::Kind;
    if (m_closed)
        throw tovra::POSIXErrors::of<EBADF>();
    m_dataRead = true;
    if (!m_readAhead) {
        // Not placed on an entry: libarchive tells.
        const auto result = lib().archive_read_data(m_archive, buffer.data(), buffer.size());
        if (result >= 0)
            return result;
        throw archiveError(m_archive);
    }
    auto& state = *m_readAhead;
    std::unique_lock lock(state.mutex);
    state.waitForItem(lock);
    if (state.stop)
        throw tovra::POSIXErrors::of<EBADF>();
    auto& item = state.items.front();
    // An error on the way to a later entry (past a limit) ends this one's data as the next header would.
    if (item.kind == Kind::error && item.index == m_currentIndex)
        throw *item.error;
    if (item.kind != Kind::data)
        return 0;
    const auto count = std::min(buffer.size(), item.bytes.size() - state.frontOffset);
    std::memcpy(buffer.data(), item.bytes.data() + state.frontOffset, count);
    state.frontOffset += count;
    if (state.frontOffset == item.bytes.size())
        state.popFront();
    return static_cast<std::int64_t>(count);
}

void Archive::close() {
    if (m_closed.exchange(true))
        return;
    if (m_readAhead) {
        {
            const std::lock_guard lock(m_readAhead->mutex);
            m_readAhead->stop = true;
        }
        m_readAhead->added.notify_all();
        m_readAhead->taken.notify_all();
        if (m_readAhead->thread.joinable())
            m_readAhead->thread.join();
    }
    lib().archive_read_close(m_archive);
    lib().archive_read_free(m_archive);
    m_archive = nullptr;
}

} // namespace kasbel
