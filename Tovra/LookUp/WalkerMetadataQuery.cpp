/*
 * Finds files by walking folders on a background queue and reports the best hits on the main
 * queue. start copies the query's settings into a Walk, whose run takes folders from a stack;
 * walkFolder reads one folder, pushes its subfolders, tests names and filters, and adds hits to a
 * bounded heap. Sorted copies of that heap are posted as progress and once more at the end. The
 * stop flag is shared with the query and is checked between folders, directory reads and content
 * chunks, and again on the main queue before each callback.
 */
#include "Tovra/LookUp/WalkerMetadataQuery.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/Ascii.h"
#include "Platform/Text/FoldedText.h"
#include "Platform/Text/Text.h"
#include "Tovra/LookUp/LookUpFilters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace tovra {

namespace {

// The most that one read of a file asks for, 1,048,576 bytes; the stop flag is checked between
// reads.
constexpr std::size_t contentChunk = 1 << 20;
constexpr auto progressInterval = std::chrono::milliseconds(100);

using platform::text::isAsciiText;

// Whether the ASCII pattern begins (or occurs in) the ASCII name, ignoring case.
bool asciiNameMatches(std::string_view name, std::string_view pattern, bool substring) {
    return substring ? platform::text::containsIgnoringAsciiCase(name, pattern)
                     : platform::text::startsWithIgnoringAsciiCase(name, pattern);
}

// File systems that hold no files of the user's: kernel views, and remote ones, slow to walk.
bool isSkippedFileSystem(long type) {
    // Unsigned, so that a number with its top bit set, such as 0xFF534D42, also matches where long
    // has 32 bits and would hold it as negative.
    switch (static_cast<unsigned long>(type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42: // cifs
    case 0xFE534D42: // smb2
    case 0x65735546: // fuse
    case 0x6B414653: // afs
    case 0x73757245: // coda
    case 0x00C36400: // ceph
        return true;
    default:
        return false;
    }
}

// Compares bytes exactly, so case and accents count, unlike the matching of the typed text against
// names. An operator without a case here never holds.
bool compareValue(std::string_view candidate, const StringLookUpFilter& filter) {
    const std::string& value = filter.value();
    switch (filter.oper()) {
    case LookUpFilterOperator::equalTo:
        return candidate == value;
    case LookUpFilterOperator::notEqualTo:
        return candidate != value;
    case LookUpFilterOperator::contains:
        return candidate.find(value) != std::string_view::npos;
    case LookUpFilterOperator::startsWith:
        return candidate.starts_with(value);
    case LookUpFilterOperator::endsWith:
        return candidate.ends_with(value);
    case LookUpFilterOperator::like:
        return lookUpLikeMatches(candidate, value);
    default:
        return false;
    }
}

// A list holds when any element compares, but for ≠, which every element must satisfy.
bool compareList(const std::vector<std::string>& values, const StringLookUpFilter& filter) {
    // For the list text/x-python, text/plain the filter ≠ "text/plain" fails, as one element
    // equals the value. An empty list satisfies ≠ and nothing else.
    const auto test = [&](const std::string& candidate) { return compareValue(candidate, filter); };
    if (filter.oper() == LookUpFilterOperator::notEqualTo)
        return std::all_of(values.begin(), values.end(), test);
    return std::any_of(values.begin(), values.end(), test);
}

struct WalkerHit {
    struct statx_timestamp atime {
    }, btime{};
    std::string name;
    std::string path;
};

// a ranks before b: newer access, then newer birth, then the name.
bool walkerHitBefore(const WalkerHit& a, const WalkerHit& b) {
    if (a.atime.tv_sec != b.atime.tv_sec)
        return a.atime.tv_sec > b.atime.tv_sec;
    if (a.atime.tv_nsec != b.atime.tv_nsec)
        return a.atime.tv_nsec > b.atime.tv_nsec;
    if (a.btime.tv_sec != b.btime.tv_sec)
        return a.btime.tv_sec > b.btime.tv_sec;
    if (a.btime.tv_nsec != b.btime.tv_nsec)
        return a.btime.tv_nsec > b.btime.tv_nsec;
    // Names compare by bytes. Two hits with the same times and name in different folders rank
    // equal, and their order is left open.
    return a.name < b.name;
}

// The record that getdents64 writes; the order and sizes of the fields must stay as the kernel
// lays them out. d_reclen is the distance to the next record, and the name ends with a zero byte.
struct WalkerDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Returns a descriptor the caller must close, or the negative error number. O_NOFOLLOW refuses a
// path whose last part is a symbolic link, so the walk cannot be led round in a loop by one.
int openFolderReally(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

} // namespace

// The pattern and the names must both pass through this same folding, or they would not compare.
std::string lookUpFoldedName(std::string_view text) {
    return platform::text::looselyFolded(text);
}

// Matches the whole text against a pattern where * stands for any run, even an empty one, and ?
// for one code point, not one byte. "report" fits "r*rt": the star first takes nothing, then grows
// over "e", "p" and "o" until "rt" fits the rest. Case counts.
bool lookUpLikeMatches(std::string_view text, std::string_view pattern) {
    const auto units = platform::text::codePoints(text);
    const auto wanted = platform::text::codePoints(pattern);
    const auto same = [&](std::size_t t, std::size_t p) {
        return text.substr(units[t].offset, units[t].length) ==
               pattern.substr(wanted[p].offset, wanted[p].length);
    };
    // Greedy with back-tracking to the last star.
    std::size_t t = 0, p = 0;
    std::optional<std::size_t> star;
    std::size_t starText = 0;
    while (t < units.size()) {
        // Tested before plain equality, so a star in the pattern is a wildcard even when the text
        // has a star at that place.
        if (p < wanted.size() && wanted[p].codePoint == U'*') {
            star = p++;
            starText = t;
        } else if (p < wanted.size() && (wanted[p].codePoint == U'?' || same(t, p))) {
            ++t;
            ++p;
        } else if (star) {
            // Lets the last star take one more code point and tries again behind it. Earlier stars
            // need no second try, since the last one can take up whatever they would have.
            p = *star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up; stars left over match nothing, but any other rest makes the match fail,
    // as with "ab" against "abc".
    while (p < wanted.size() && wanted[p].codePoint == U'*')
        ++p;
    return p == wanted.size();
}

std::vector<std::string> lookUpTypeTree(std::vector<std::string> mimeTypes, mode_t mode,
                                        std::string_view name) {
    // A folder gets this one kind only; MIME types passed in for it are dropped.
    if (S_ISDIR(mode))
        return {std::string(lookUpKind::folder)};
    // A kind holds when a type of the tree begins with one of its prefixes or is one of its types.
    struct KindRule {
        std::string_view kind;
        std::vector<std::string_view> prefixes;
        std::vector<std::string_view> types;
    };
    static const std::vector<KindRule> rules{
        {lookUpKind::text, {"text/"}, {"text/plain"}},
        {lookUpKind::rtf, {}, {"application/rtf", "text/rtf"}},
        {lookUpKind::xml, {}, {"application/xml", "text/xml"}},
        {lookUpKind::sourceCode,
         {},
         {"text/x-csrc",
          "text/x-chdr",
          "text/x-c++src",
          "text/x-c++hdr",
          "text/x-objcsrc",
          "text/x-python",
          "text/x-python3",
          "text/x-java",
          "text/rust",
          "text/x-rust",
          "text/x-go",
          "application/x-shellscript",
          "text/x-script.python",
          "application/javascript",
          "text/javascript",
          "text/x-lua",
          "text/x-perl",
          "application/x-perl",
          "application/x-ruby",
          "text/x-makefile",
          "text/x-cmake",
          "text/x-csharp",
          "text/x-kotlin",
          "text/x-swift",
          "application/x-php",
          "text/x-fortran",
          "text/x-pascal",
          "text/x-haskell",
          "text/x-tex"}},
        {lookUpKind::image, {"image/"}, {}},
        {lookUpKind::video, {"video/"}, {}},
        {lookUpKind::audio, {"audio/"}, {}},
        {lookUpKind::archive,
         {},
         {"application/zip",
          "application/x-tar",
          "application/x-compressed-tar",
          "application/gzip",
          "application/x-bzip2",
          "application/x-bzip",
          "application/x-bzip2-compressed-tar",
          "application/x-bzip-compressed-tar",
          "application/x-xz",
          "application/x-xz-compressed-tar",
          "application/x-7z-compressed",
          "application/vnd.rar",
          "application/x-rar",
          "application/x-rar-compressed",
          "application/zstd",
          "application/x-zstd-compressed-tar",
          "application/x-lzma",
          "application/x-lz4",
          "application/x-lzip",
          "application/x-cpio",
          "application/x-archive",
          "application/java-archive"}},
        {lookUpKind::diskImage,
         {},
         {"application/x-cd-image", "application/x-iso9660-image", "application/x-raw-disk-image",
          "application/vnd.efi.iso", "application/vnd.efi.img", "application/x-apple-diskimage",
          "application/x-qemu-disk", "application/x-virtualbox-vdi"}},
    };
    // The result holds the MIME types first and then the kinds. A regular file with text/x-python
    // and text/plain and mode 0755 gains the text, source code and executable kinds.
    std::vector<std::string> tree = std::move(mimeTypes);
    // Kept apart until the loop ends, so that each rule tests MIME types only and never a kind an
    // earlier rule gave.
    std::vector<std::string_view> kinds;
    for (const auto& rule : rules) {
        const bool holds = std::any_of(tree.begin(), tree.end(), [&](const std::string& type) {
            return std::any_of(rule.prefixes.begin(), rule.prefixes.end(),
                               [&](std::string_view prefix) { return type.starts_with(prefix); }) ||
                   std::find(rule.types.begin(), rule.types.end(), type) != rule.types.end();
        });
        if (holds)
            kinds.push_back(rule.kind);
    }
    // Any one of the owner, group and other execute bits is enough. Folders, where these bits mean
    // search permission, have already returned.
    if (S_ISREG(mode) && (mode & 0111))
        kinds.push_back(lookUpKind::executable);
    if (name.ends_with(".desktop"))
        kinds.push_back(lookUpKind::application);
    for (const auto kind : kinds)
        tree.emplace_back(kind);
    return tree;
}

WalkerMetadataQuery::Environment WalkerMetadataQuery::Environment::standard(
    std::function<std::vector<std::string>(std::string_view)> contentTypes) {
    // The queues are held as plain pointers and must outlive every walk. The folder opener is a
    // replaceable function; any other must also return a descriptor or a negative number.
    return {std::move(contentTypes), openFolderReally, &platform::globalQueue(), &platform::mainQueue()};
}

WalkerMetadataQuery::WalkerMetadataQuery(MetadataPredicate predicate, std::vector<std::string> scopes,
                                         Environment environment)
    : m_predicate(std::move(predicate)), m_scopes(std::move(scopes)), m_environment(std::move(environment)) {}

// The state of one walk, on its background job.
struct WalkerMetadataQuery::Walk {
    // Everything the walk needs is copied in or shared, so the job never touches the query object,
    // which may be gone before the walk ends.
    MetadataPredicate predicate;
    std::vector<std::string> scopes;
    Environment environment;
    std::shared_ptr<std::atomic<bool>> stopped;
    std::shared_ptr<std::atomic<std::size_t>> mostHeld;
    Progress progress;
    Finished finished;

    std::string pattern;
    bool patternIsAscii = true;
    // Ordered by walkerHitBefore, under which a standard heap keeps the hit that ranks last at the
    // front.
    std::vector<WalkerHit> heap; // the worst hit on top
    bool changedSincePost = false;
    std::optional<std::chrono::steady_clock::time_point> lastPost;

    bool nameMatches(std::string_view name) const {
        if (pattern.empty())
            return true;
        // An ASCII name cannot contain a pattern that is still non-ASCII after folding. Plain
        // ASCII names are thus settled without the cost of folding each one.
        if (isAsciiText(name))
            return patternIsAscii && asciiNameMatches(name, pattern, predicate.substring);
        const std::string folded = lookUpFoldedName(name);
        return predicate.substring ? folded.find(pattern) != std::string::npos : folded.starts_with(pattern);
    }

    // Streams the regular file's text in chunks; an ordinary comparison of the whole text otherwise.
    bool contentHolds(int folder, const char* name, const StringLookUpFilter& filter) const {
        // O_NONBLOCK keeps the open from hanging should the entry have become a pipe since it was
        // examined, and O_NOFOLLOW refuses a link put in its place. The type is then checked again
        // on the open descriptor.
        const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat status {};
        bool holds = false;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            // Only "contains" can be decided piece by piece. The other operators need the whole
            // text, so the complete file is gathered in memory for them.
            const bool streaming = filter.oper() == LookUpFilterOperator::contains;
            const std::string& value = filter.value();
            std::string text;
            std::string chunk(contentChunk, '\0');
            bool complete = false;
            while (!stopped->load()) {
                const ssize_t got = ::read(fd, chunk.data(), chunk.size());
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    // Only the end of the file counts as complete. After a read error or a stop
                    // the whole-text comparison is left out, so even ≠ does not hold for a file
                    // read in part.
                    complete = got == 0;
                    break;
                }
                text.append(chunk.data(), std::size_t(got));
                if (streaming) {
                    // For the 6-byte value "needle" the last 5 bytes are carried over, so "need"
                    // at the end of one chunk and "le" at the start of the next are still found,
                    // while memory stays bounded.
                    if (text.find(value) != std::string::npos) {
                        holds = true;
                        break;
                    }
                    // Keep what a match across the chunk boundary needs.
                    if (text.size() >= value.size())
                        text.erase(0, text.size() - (value.empty() ? 0 : value.size() - 1));
                }
            }
            if (!streaming && complete)
                holds = compareValue(text, filter);
        }
        ::close(fd);
        return holds;
    }

    bool filtersHold(int folder, const char* name, mode_t mode) const {
        // Built when a filter first asks for it and then reused, so a file is looked up in the
        // MIME types at most once however many filters there are.
        std::optional<std::vector<std::string>> tree;
        const auto typeTree = [&]() -> const std::vector<std::string>& {
            if (!tree)
                tree = lookUpTypeTree(S_ISDIR(mode) || !environment.contentTypes
                                          ? std::vector<std::string>{}
                                          : environment.contentTypes(name),
                                      mode, name);
            return *tree;
        };
        // Every filter must hold; the first that fails ends the test and spares the later ones,
        // which may have to read the file.
        for (const auto& filter : predicate.filters) {
            bool holds = false;
            switch (filter.keyPath()) {
            case MetadataAttribute::contentTypeTree:
                holds = compareList(typeTree(), filter);
                break;
            case MetadataAttribute::displayName:
                holds = compareValue(name, filter);
                break;
            case MetadataAttribute::textContent:
                // The cheap checks come first: only a regular file whose tree has the text kind is
                // opened and read.
                holds = S_ISREG(mode) &&
                        std::ranges::find(typeTree(), lookUpKind::text) != typeTree().end() &&
                        contentHolds(folder, name, filter);
                break;
            // So ≠ on a list attribute keeps every file, while on a single-valued attribute no
            // operator keeps any.
            default:
                // Linux keeps no such attribute: an empty list, or no value at all.
                holds = filter.isList() && compareList({}, filter);
                break;
            }
            if (!holds)
                return false;
        }
        return true;
    }

    void add(WalkerHit hit) {
        // Once full, a new hit must rank before the worst one held, or it is dropped without
        // marking a change. Otherwise pop_heap moves the worst to the back, where the new hit
        // overwrites it, and push_heap below restores the order.
        if (heap.size() == maximumResults) {
            if (!walkerHitBefore(hit, heap.front()))
                return;
            std::pop_heap(heap.begin(), heap.end(), walkerHitBefore);
            heap.back() = std::move(hit);
        } else {
            heap.push_back(std::move(hit));
        }
        std::push_heap(heap.begin(), heap.end(), walkerHitBefore);
        changedSincePost = true;
        if (heap.size() > mostHeld->load())
            mostHeld->store(heap.size());
    }

    // Sorts pointers and leaves the heap as it is, because later calls of add rely on its order.
    std::vector<std::string> sortedPaths() const {
        std::vector<const WalkerHit*> hits;
        hits.reserve(heap.size());
        for (const auto& hit : heap)
            hits.push_back(&hit);
        std::sort(hits.begin(), hits.end(),
                  [](const auto* a, const auto* b) { return walkerHitBefore(*a, *b); });
        std::vector<std::string> paths;
        paths.reserve(hits.size());
        for (const auto* hit : hits)
            paths.push_back(hit->path);
        return paths;
    }

    // Posts the list when it changed: at once for the first hit, then at most every 100 ms.
    void postProgressIfDue() {
        // A change that comes too soon stays marked and goes out with a later call; whatever is
        // still unsent when the walk ends is in the final list.
        if (!changedSincePost)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (lastPost && now - *lastPost < progressInterval)
            return;
        lastPost = now;
        changedSincePost = false;
        // The paths are sorted and copied here, on the walk's thread, so the main thread shares no
        // data with the running walk. The flag is read again there because a stop may come while
        // the call is waiting in the queue.
        environment.main->async([stopped = stopped, progress = progress, paths = sortedPaths()] {
            if (!stopped->load() && progress)
                progress(paths);
        });
    }

    void walkFolder(const std::string& path, dev_t parentDevice,
                    std::vector<std::pair<std::string, dev_t>>& pending,
                    const std::unordered_set<std::string>& excluded) {
        const int fd = environment.openFolder(AT_FDCWD, path.c_str());
        if (fd < 0)
            return; // EACCES, ENOENT, ENOTDIR, ELOOP …: the folder is skipped
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            ::close(fd);
            return;
        }
        // The file system is looked up only where the device changes, that is, at mount points. A
        // scope starts with device -1, so it is checked too, and one on a skipped file system
        // yields nothing. If the lookup fails the folder is walked.
        if (status.st_dev != parentDevice) {
            struct statfs fileSystem {};
            if (::fstatfs(fd, &fileSystem) == 0 && isSkippedFileSystem(fileSystem.f_type)) {
                ::close(fd);
                return;
            }
        }
        // Keeps children of the root from becoming "//usr".
        const std::string prefix = path == "/" ? path : path + "/";
        // Aligned because the records are read in place through a WalkerDirent pointer.
        alignas(WalkerDirent) char buffer[32768];
        while (!stopped->load()) {
            // Zero means the end of the folder and a negative number an error; either way the hits
            // found so far are kept.
            const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (long offset = 0; offset < got;) {
                const auto* entry = reinterpret_cast<const WalkerDirent*>(buffer + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                // Leaves out "." and ".." and with them every hidden entry, which is neither
                // reported nor entered.
                if (name[0] == '.')
                    continue;
                unsigned char type = entry->d_type;
                // Some file systems do not give the type with the entry, so it is asked for.
                // Everything but a folder may pass as a regular file here, since the code below
                // only tells folders apart.
                if (type == DT_UNKNOWN) {
                    struct stat entryStatus {};
                    if (::fstatat(fd, name, &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
                        continue;
                    type = S_ISDIR(entryStatus.st_mode) ? DT_DIR : DT_REG;
                }
                const std::string_view entryName(name);
                // Comes before the name test, so that a folder whose own name does not match is
                // still searched. Links have another type and are not entered. The child carries
                // this folder's device, against which its own is compared later.
                if (type == DT_DIR) {
                    std::string child = prefix + name;
                    if (!excluded.contains(child))
                        pending.emplace_back(std::move(child), status.st_dev);
                }
                // The name test needs no system call, so it runs before statx, and the filters,
                // which may read contents, run last.
                if (!nameMatches(entryName))
                    continue;
                struct statx details {};
                // A link is described by its own mode and times, not its target's. An entry that
                // vanished in the meantime is passed over.
                if (::statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_MODE | STATX_ATIME | STATX_BTIME,
                            &details) != 0)
                    continue;
                if (!predicate.filters.empty() && !filtersHold(fd, name, details.stx_mode))
                    continue;
                add({details.stx_atime, details.stx_btime, std::string(entryName), prefix + name});
            }
        }
        ::close(fd);
    }

    void run() {
        pattern = lookUpFoldedName(predicate.text);
        patternIsAscii = isAsciiText(pattern);
        std::unordered_set<std::string> excluded;
        // With the scopes "/home/user" and "/", the second walk meets "/home/user" as a child and
        // does not enter it again. The exclusion applies to children only, so a scope inside
        // another must come before it, or its files would be found twice.
        for (const auto& scope : scopes) {
            if (stopped->load())
                break;
            // Used as a stack: the subfolders found last are walked first. The scope's own folder
            // is opened but is not tested as a hit.
            std::vector<std::pair<std::string, dev_t>> pending{{scope, dev_t(-1)}};
            while (!pending.empty() && !stopped->load()) {
                // Moved out into a pair of its own before the pop, because walkFolder adds to
                // pending and a reference into it would not survive.
                auto [path, device] = std::move(pending.back());
                pending.pop_back();
                walkFolder(path, device, pending, excluded);
                postProgressIfDue();
            }
            excluded.insert(scope);
        }
        // Posted after a stop as well, but then the flag keeps the callback from being called.
        environment.main->async([stopped = stopped, finished = finished, paths = sortedPaths()] {
            if (!stopped->load() && finished)
                finished(paths);
        });
    }
};

void WalkerMetadataQuery::start(Progress progress, Finished finished) {
    auto walk = std::make_shared<Walk>();
    walk->predicate = m_predicate;
    walk->scopes = m_scopes;
    walk->environment = m_environment;
    // The flag is shared and not cleared here, so a walk started on a query already stopped
    // reports nothing.
    walk->stopped = m_stopped;
    walk->mostHeld = m_mostHeld;
    walk->progress = std::move(progress);
    walk->finished = std::move(finished);
    // The job holds the walk, which lives until run has returned.
    m_environment.background->async([walk] { walk->run(); });
}

} // namespace tovra
