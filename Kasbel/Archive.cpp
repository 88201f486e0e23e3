#include "Kasbel/Archive.h"

#include "Platform/Text/Text.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/Errors/TovraError.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kasbel {

namespace {

constexpr int kMaxRetries = 16;

// The reader's errno with libarchive's own message ("Unrecognized archive format", "truncated gzip input"),
// which says more than the errno's.
tovra::TovraError archiveError(struct archive* archive) {
    const int number = archive ? archive_errno(archive) : 0;
    auto error = tovra::TovraError::posixRaw(number > 0 ? number : EIO);
    const char* message = archive ? archive_error_string(archive) : nullptr;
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

Archive::Archive(const std::string& path, ArchiveLimits limits) : m_maxEntries(limits.maxEntries) {
    struct stat status {};
    const std::uint64_t fileSize =
        ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    const std::uint64_t scaled =
        limits.maxExpansionRatio != 0 && fileSize > UINT64_MAX / limits.maxExpansionRatio
            ? UINT64_MAX
            : fileSize * limits.maxExpansionRatio;
    m_maxBytes = std::max(limits.maxExpandedBytes, scaled);
    m_archive = archive_read_new();
    if (!m_archive)
        throw tovra::POSIXErrors::of<EIO>();
    archive_read_support_filter_all(m_archive);
    archive_read_support_format_all(m_archive);
    if (archive_read_open_filename(m_archive, path.c_str(), 8192) != ARCHIVE_OK) {
        const auto error = archiveError(m_archive);
        archive_read_free(m_archive);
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
        static_cast<std::uint64_t>(std::max<la_int64_t>(archive_filter_bytes(m_archive, 0), 0));
    if (std::max(m_walkedBytes, filtered) > m_maxBytes) {
        auto error = tovra::TovraError::posix(EFBIG);
        error.setDescription("The archive expands to more than " + std::to_string(m_maxBytes) + " bytes.");
        throw error;
    }
}

bool Archive::nextHeader(struct archive_entry** entry) {
    for (int attempt = 0; attempt <= kMaxRetries; ++attempt) {
        const int result = archive_read_next_header(m_archive, entry);
        if (result == ARCHIVE_OK || result == ARCHIVE_WARN) {
            m_dataRead = false;
            return true;
        }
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
    if (m_closed)
        return;
    std::uint64_t number = m_currentIndex;
    struct archive_entry* entry = nullptr;
    bool hasHardLinks = false;
    while (nextHeader(&entry)) {
        ++number;
        checkLimits(number, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0);
        const auto path = entryPath(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
        if (!path)
            continue;
        ArchiveNode node;
        node.entryIndex = number;
        if (withInfo) {
            node.entrySize = archive_entry_size(entry);
            // Set-id bits are not carried out of an archive; a folder's sticky bit is.
            node.entryMode = static_cast<std::uint16_t>(archive_entry_mode(entry) & (S_IFMT | 01777));
            node.dateCreated = archive_entry_birthtime(entry);
            node.dateModified = archive_entry_mtime(entry);
            if (node.isSymbolicLink())
                node.resolvedPath = linkText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
            if (const char* hardLink = archive_entry_hardlink(entry); hardLink && node.entrySize == 0) {
                if (const auto target = entryPath(archive_entry_hardlink_utf8(entry), hardLink)) {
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

SeekResult Archive::seek(std::uint64_t index, const tovra::Path& path) {
    if (index == 0)
        return SeekResult::notFound;
    if (index == m_currentIndex)
        return m_dataRead ? SeekResult::behind : SeekResult::found;
    if (index < m_currentIndex || m_closed)
        return index < m_currentIndex ? SeekResult::behind : SeekResult::notFound;
    struct archive_entry* entry = nullptr;
    while (nextHeader(&entry)) {
        ++m_currentIndex;
        checkLimits(m_currentIndex, archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0);
        if (m_currentIndex == index) {
            m_currentPath = entryPath(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
            return m_currentPath == path ? SeekResult::found : SeekResult::notFound;
        }
    }
    m_currentPath.reset();
    // The entry lies past the point where the archive broke off.
    if (m_damage)
        throw *m_damage;
    return SeekResult::notFound;
}

std::int64_t Archive::read(std::span<std::uint8_t> buffer) {
    if (m_closed)
        throw tovra::POSIXErrors::of<EBADF>();
    m_dataRead = true;
    const auto result = archive_read_data(m_archive, buffer.data(), buffer.size());
    if (result >= 0)
        return result;
    if (m_closed)
        throw tovra::POSIXErrors::of<EBADF>();
    throw archiveError(m_archive);
}

void Archive::close() {
    if (m_closed)
        return;
    m_closed = true;
    archive_read_close(m_archive);
    archive_read_free(m_archive);
    m_archive = nullptr;
}

} // namespace kasbel
