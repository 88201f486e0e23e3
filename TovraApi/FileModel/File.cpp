#include "TovraApi/FileModel/File.h"

#include "Platform/Text/Text.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/WeakFile.h"

#include <array>
#include <exception>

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

// Where a link or alias text leads, counted from the folder of the file that holds it.
File resolveFromFolderOf(const File& file, std::string_view text) {
    const auto folder = file.parent();
    return (folder ? *folder : File(file.fileSystem(), file.path(), nullptr)).resolve(text);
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
    File current = *this;
    // Links and aliases followed so far; a cycle would otherwise never end.
    int steps = 0;
    auto follow = [&steps](File& current, File next) {
        if (++steps > maxCanonicalizeSteps)
            throw POSIXErrors::of<ELOOP>();
        current = std::move(next);
    };
    while (true) {
        if (current.path() == current.fileSystem()->root().path())
            return current;
        if (const auto link = current.readSymbolicLink()) {
            File next = resolveFromFolderOf(current, *link);
            if (next != current) {
                follow(current, std::move(next));
                continue;
            }
        }
        if (!current.isLocal())
            return current;
        const auto alias = localFileSystem()->resolveAlias(current.path(), current.data());
        if (!alias)
            return current;
        File next = resolveFromFolderOf(current, *alias);
        if (next == current)
            return current;
        follow(current, std::move(next));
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
