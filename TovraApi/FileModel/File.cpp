#include "TovraApi/FileModel/File.h"

#include "Platform/Text/Text.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/WeakFile.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace tovra {

namespace {

// Closes an input stream on every way out.
class InputStreamCloser {
public:
    explicit InputStreamCloser(FileInputStream& stream) : m_stream(stream) {}
    ~InputStreamCloser() { m_stream.close(); }
    InputStreamCloser(const InputStreamCloser&) = delete;
    InputStreamCloser& operator=(const InputStreamCloser&) = delete;

private:
    FileInputStream& m_stream;
};

// The components of a link or alias text; empty ones (from "//" or a trailing "/") give none.
std::vector<std::string> linkTextComponents(std::string_view text) {
    std::vector<std::string> components;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto end = std::min(text.find('/', i), text.size());
        if (end > i)
            components.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return components;
}

// Where a link or alias text leads from folder, read as the kernel reads it but without touching the
// disk: absolute when it begins with "/", otherwise from folder; nothing else ("~", "file://") is
// special.
Path lexicalTarget(const Path& folder, std::string_view text) {
    Path target = text.starts_with('/') ? Path::root() : folder;
    for (const auto& component : linkTextComponents(text)) {
        if (component == "..")
            target = target.parent();
        else if (component != ".")
            target = target.appendingComponent(component);
    }
    return target;
}

// Counts the links and aliases canonicalize() follows.
class LinkBudget {
public:
    void spend() {
        if (++m_followed > maxCanonicalizeSteps)
            throw POSIXErrors::of<ELOOP>();
    }

private:
    int m_followed = 0;
};

// start with every symbolic link on its path followed, component by component as the kernel does.
File followLinks(const File& start, LinkBudget& budget) {
    const auto& fileSystem = start.fileSystem();
    const Path rootPath = fileSystem->root().path();
    if (start.path() == rootPath)
        return start;

    // The walk starts at the root and takes the components still to go from the front of `pending`
    // (kept reversed, so that a link's text is pushed in front cheaply).
    Path resolved = start.path().hasPrefix(rootPath) ? rootPath : Path::root();
    std::vector<std::string> pending = start.path().nonRootComponents();
    pending.erase(pending.begin(),
                  pending.begin() + static_cast<std::ptrdiff_t>(resolved.nonRootComponents().size()));
    std::reverse(pending.begin(), pending.end());
    // The last component of `resolved` was read and is no link, but may be no folder either.
    bool mayBeNoFolder = false;
    bool followedAny = false;

    while (!pending.empty()) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == "." || component == "..") {
            // As for the kernel, "x/." and "x/.." need x to be a folder.
            if (mayBeNoFolder && !fileSystem->readInfo(resolved, nullptr, FileInfoFields::mode).isFolder())
                throw POSIXErrors::of<ENOTDIR>();
            if (component == "..")
                resolved = resolved.parent();
            mayBeNoFolder = false;
            continue;
        }
        Path candidate = resolved.appendingComponent(component);
        // The file system's root and the folders above it are taken as they are.
        if (rootPath.hasPrefix(candidate)) {
            resolved = std::move(candidate);
            mayBeNoFolder = false;
            continue;
        }
        const FileData data = candidate == start.path() ? start.data() : nullptr;
        const auto link = fileSystem->readSymbolicLink(candidate, data);
        // A link to itself ends the following; the kernel would report ELOOP.
        if (!link || lexicalTarget(resolved, *link) == candidate) {
            resolved = std::move(candidate);
            mayBeNoFolder = true;
            continue;
        }
        budget.spend();
        followedAny = true;
        if (link->starts_with('/'))
            resolved = Path::root();
        auto components = linkTextComponents(*link);
        // A trailing "/" means "/.": the target must be a folder.
        if (link->ends_with('/') && !components.empty())
            components.emplace_back(".");
        pending.insert(pending.end(), components.rbegin(), components.rend());
        // `resolved` is the link's folder, or the root.
        mayBeNoFolder = false;
    }
    if (!followedAny && resolved == start.path())
        return start;
    return File(fileSystem, std::move(resolved), nullptr);
}

} // namespace

File::File(std::shared_ptr<FileSystem> fileSystem, Path path, FileData data)
    : m_fileSystem(std::move(fileSystem)), m_path(std::move(path)), m_data(std::move(data)) {}

bool File::exists() const {
    return m_fileSystem->exists(m_path, m_data);
}

std::shared_ptr<FileIterator> File::getChildren() const {
    return m_fileSystem->getChildren(m_path, m_data);
}

std::shared_ptr<RecursiveFileIterator> File::walk() const {
    return m_fileSystem->walk(m_path, m_data);
}

std::shared_ptr<RecursiveFileIterator> File::walkKinds() const {
    return m_fileSystem->walkKinds(m_path, m_data);
}

std::optional<std::string> File::readSymbolicLink() const {
    return m_fileSystem->readSymbolicLink(m_path, m_data);
}

void File::makeFolder(std::uint16_t mode) const {
    m_fileSystem->makeFolder(m_path, m_data, mode);
}

void File::makeSymbolicLink(std::string_view target, std::uint16_t mode) const {
    m_fileSystem->makeSymbolicLink(m_path, m_data, target, mode);
}

void File::moveToTrash() const {
    m_fileSystem->moveToTrash(m_path, m_data);
}

void File::delete_() const {
    m_fileSystem->delete_(m_path, m_data);
}

void File::rename(const Path& target) const {
    m_fileSystem->rename(m_path, m_data, target);
}

void File::renameWithoutReplacing(const Path& target) const {
    m_fileSystem->renameWithoutReplacing(m_path, m_data, target);
}

void FileSystem::renameWithoutReplacing(const Path& path, const FileData& data, const Path& target) {
    if (exists(target, {}))
        throw POSIXErrors::of<EEXIST>();
    rename(path, data, target);
}

std::unique_ptr<FileInputStream> File::openInputStream() const {
    return m_fileSystem->openInputStream(m_path, m_data);
}

std::unique_ptr<FileOutputStream> File::openOutputStream(FileOutputStreamFlags flags,
                                                         std::uint16_t mode) const {
    return m_fileSystem->openOutputStream(m_path, m_data, flags, mode);
}

FileInfo File::readInfo(FileInfoFields fields) const {
    return m_fileSystem->readInfo(m_path, m_data, fields);
}

void File::writeAttributes(const std::vector<FileAttribute>& attributes) const {
    m_fileSystem->writeAttributes(m_path, m_data, attributes);
}

std::shared_ptr<FileWatcher> File::watch(FileWatchMode mode, FileWatchHandler handler) const {
    return m_fileSystem->watch(m_path, mode, std::move(handler));
}

std::optional<File> File::parent() const {
    if (m_path.isRoot() || m_path == m_fileSystem->root().path())
        return std::nullopt;
    return File(m_fileSystem, m_path.parent(), nullptr);
}

File File::resolve(std::string_view text) const {
    return File(m_fileSystem, m_path.resolve(text), nullptr);
}

File File::resolveTypedText(std::string_view text) const {
    return File(m_fileSystem, m_path.resolveTypedText(text), nullptr);
}

bool File::hasPrefix(const File& other) const {
    return m_fileSystem == other.m_fileSystem && m_path.hasPrefix(other.m_path);
}

File File::canonicalize() const {
    LinkBudget budget;
    File current = *this;
    while (true) {
        current = followLinks(current, budget);
        if (current.path() == current.fileSystem()->root().path() || !current.isLocal())
            return current;
        const auto alias = localFileSystem()->resolveAlias(current.path(), current.data());
        if (!alias)
            return current;
        File next(current.fileSystem(), lexicalTarget(current.path().parent(), *alias), nullptr);
        if (next == current)
            return current;
        budget.spend();
        current = std::move(next);
    }
}

File File::tryCanonicalize() const {
    try {
        return canonicalize();
    } catch (const std::exception&) {
        return *this;
    }
}

bool File::isOnSameVolume(const File& other) const {
    if (m_fileSystem != other.m_fileSystem)
        return false;
    try {
        return readInfo(FileInfoFields::node).deviceId == other.readInfo(FileInfoFields::node).deviceId;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::uint8_t> File::readData() const {
    const auto stream = openInputStream();
    InputStreamCloser closer(*stream);
    std::vector<std::uint8_t> data;
    std::array<std::uint8_t, 4096> buffer;
    while (true) {
        const auto count = stream->read(buffer);
        if (count < 1)
            break;
        // A count beyond the buffer would copy memory that is not the file's.
        if (count > static_cast<std::int64_t>(buffer.size()))
            throw POSIXErrors::of<EIO>();
        data.insert(data.end(), buffer.begin(), buffer.begin() + count);
    }
    return data;
}

std::string File::readText() const {
    const auto data = readData();
    std::string text(data.begin(), data.end());
    if (!platform::text::isValidUtf8(text))
        throw POSIXErrors::of<EINVAL>();
    return text;
}

void File::writeData(std::span<const std::uint8_t> data, FileOutputStreamFlags flags,
                     std::uint16_t mode) const {
    const auto stream = openOutputStream(flags, mode);
    try {
        stream->write(data);
    } catch (...) {
        const auto writeError = std::current_exception();
        // The close error outranks the write error: it is the later and the more telling one.
        stream->close();
        std::rethrow_exception(writeError);
    }
    stream->close();
}

void File::writeText(std::string_view text, FileOutputStreamFlags flags, std::uint16_t mode) const {
    writeData(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), flags, mode);
}

WeakFile File::toWeak() const {
    return WeakFile(*this);
}

} // namespace tovra
