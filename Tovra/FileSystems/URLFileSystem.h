#pragma once

#include "Tovra/FileSystems/ReadOnlyFileSystem.h"
#include "TovraApi/FileModel/FileSystemProvider.h"
#include "TovraApi/Util/LockedDisposableContainer.h"

#include <QUrl>

namespace tovra {

// What a file of the URL file system carries: its web address.
class UrlMetadata final : public FileMetadata {
public:
    explicit UrlMetadata(QUrl url) : m_url(std::move(url)) {}
    const QUrl& url() const { return m_url; }

private:
    QUrl m_url;
};

// A read-only file system whose files are web addresses: a file carries its URL as data, and reading
// it gives the item document that names the URL (an XML property list with the one key "URL"), so that
// copying it to a folder writes a link file. Nothing can be changed or watched
// (GenericErrors::unsupported()).
class URLFileSystem final : public ReadOnlyFileSystem {
public:
    static const std::shared_ptr<URLFileSystem>& shared();

    // The file at path that carries url; a dropped address is "/link.webloc".
    File file(const QUrl& url, const Path& path);
    // The item document of url, UTF-8, lines ending in a line feed except the last.
    static std::string itemDocument(const QUrl& url);

    std::shared_ptr<FileSystemProvider> provider() override;
    std::string name() override { return "URL"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    // "/" exists; any other file exactly when it carries a URL.
    bool exists(const Path& path, const FileData& data) override;
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) override;
    // The item document of the file's URL; POSIX EIO for a file without one.
    std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) override;
    // Nothing is loaded but the icon, "text-html", when asked for. Never fails.
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;

private:
    LockedDisposableContainer m_disposable;
};

// "core.url": a URL file is stored as the URL's encoded bytes and comes back as "/URL".
class URLFileSystemProvider final : public FileSystemProvider {
public:
    std::string id() const override { return "core.url"; }
    // None for a file without a URL.
    std::optional<std::vector<std::uint8_t>> serialize(const File& file) override;
    std::optional<File> deserialize(std::span<const std::uint8_t> data) override;
};

} // namespace tovra
