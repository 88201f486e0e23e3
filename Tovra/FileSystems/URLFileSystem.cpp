/*
 * Presents web addresses as files whose address travels in the file's metadata, so the file system
 * keeps no list of them. Reading a file builds its document from that URL on the spot. The
 * provider stores only the encoded URL, so a restored file gets a fixed path instead of its
 * earlier one.
 */
#include "Tovra/FileSystems/URLFileSystem.h"

#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/DataFileInputStream.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/Util/Threads.h"

namespace tovra {

namespace {

// Null both for a file without data and for metadata of another kind; the callers treat the two
// alike.
const UrlMetadata* urlOf(const FileData& data) {
    return dynamic_cast<const UrlMetadata*>(data.get());
}

// Escapes for XML element text, where quotes may stand as they are. The ampersand between two
// query parameters of a URL would otherwise break the document.
std::string escaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

} // namespace

// Held by a shared_ptr because file() and readInfo() call shared_from_this(), which needs an
// owner.
const std::shared_ptr<URLFileSystem>& URLFileSystem::shared() {
    static const auto instance = std::make_shared<URLFileSystem>();
    return instance;
}

File URLFileSystem::file(const QUrl& url, const Path& path) {
    return File(shared_from_this(), path, std::make_shared<UrlMetadata>(url));
}

std::string URLFileSystem::itemDocument(const QUrl& url) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n"
                           "<dict>\n"
                           "\t<key>URL</key>\n"
                           "\t<string>";
    document += escaped(url.toEncoded().toStdString());
    document += "</string>\n"
                "</dict>\n"
                "</plist>";
    return document;
}

std::shared_ptr<FileSystemProvider> URLFileSystem::provider() {
    return std::make_shared<URLFileSystemProvider>();
}

std::shared_ptr<FileIterator> URLFileSystem::getChildren(const Path&, const FileData&) {
    assertFileAccessAllowed();
    return SimpleFileIterator::empty();
}

std::shared_ptr<RecursiveFileIterator> URLFileSystem::walk(const Path&, const FileData&) {
    assertFileAccessAllowed();
    return EmptyRecursiveFileIterator();
}

bool URLFileSystem::exists(const Path& path, const FileData& data) {
    assertFileAccessAllowed();
    // The root carries no URL, so it is told by its path.
    return path.isRoot() || urlOf(data) != nullptr;
}

// Replaces the base's refusal: a URL file is no link, which is an answer and not an error.
std::optional<std::string> URLFileSystem::readSymbolicLink(const Path&, const FileData&) {
    assertFileAccessAllowed();
    return std::nullopt;
}

std::unique_ptr<FileInputStream> URLFileSystem::openInputStream(const Path&, const FileData& data) {
    assertFileAccessAllowed();
    const auto* metadata = urlOf(data);
    if (!metadata)
        throw POSIXErrors::of<EIO>();
    const std::string document = itemDocument(metadata->url());
    return std::make_unique<DataFileInputStream>(std::vector<std::uint8_t>(document.begin(), document.end()));
}

FileInfo URLFileSystem::readInfo(const Path& path, const FileData& data, FileInfoFields fields) {
    assertFileAccessAllowed();
    // The data goes into the new File too, so that the file in the info still carries its URL.
    FileInfo info(File(shared_from_this(), path, data));
    if (fields.contains(FileInfoFields::icon)) {
        info.fields.insert(FileInfoFields::icon);
        info.icon = Icon::themeName("text-html");
    }
    return info;
}

std::optional<std::vector<std::uint8_t>> URLFileSystemProvider::serialize(const File& file) {
    const auto* metadata = urlOf(file.data());
    if (!metadata)
        return std::nullopt;
    const QByteArray bytes = metadata->url().toEncoded();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<File> URLFileSystemProvider::deserialize(std::span<const std::uint8_t> data) {
    // Strict mode rejects malformed bytes instead of repairing them. QByteArray copies the span,
    // which therefore has to live only for this call.
    const QUrl url = QUrl::fromEncoded(
        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
        QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return URLFileSystem::shared()->file(url, Path::get("/URL"));
}

} // namespace tovra
