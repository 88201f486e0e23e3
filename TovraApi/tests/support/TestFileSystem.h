#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Util/MutableDisposableContainer.h"
#include "TovraApi/tests/support/TestFileNode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::test {

// The calls a TestFileSystem counts, and where failures can be injected.
enum class TestOperation {
    get,
    exists,
    getChildren,     // failure: the listing's first next() throws it
    iteratorNext,    // path: the folder listed
    iteratorDispose, // every dispose() call of a listing or walk, repeated ones included
    walk,            // failure at a folder: a folderError entry in place of its contents
    readSymbolicLink,
    makeFolder,
    makeSymbolicLink,
    moveToTrash,
    delete_,
    rename, // path: the source
    openInputStream,
    read, // path: the file read
    closeInputStream,
    openOutputStream,
    write,
    closeOutputStream, // failure: the stream is closed all the same, then the error is thrown
    readInfo,
    writeAttributes,
    watch,
    flush, // path: the root
    resolveAlias,
    listAttributes,
    readAttribute,
    writeAttribute,
    removeAttribute,
};

// An in-memory file system over a tree of TestFileNodes, for tests of code written against FileSystem:
// POSIX-like errors, failure injection per operation and path, call counting, watchers and leak
// checks for listings and streams. Thread-safe. It is also a LocalFileSystem, so that one can stand in
// for the local file system (see sharedLocal()).
//
// Paths are absolute on the whole tree; root() is Options::rootPath. Reads do not follow symbolic
// links (like lstat); opening streams does. data is never trusted: every operation looks its path up.
class TestFileSystem final : public LocalFileSystem, public ExtendedAttributeSupport {
public:
    struct Options {
        std::string name = "Test";
        Path rootPath = Path::root();
        bool isLocal = false;
        // Device number for FileInfo::deviceId; 0: a new number per file system.
        std::int32_t deviceId = 0;
        std::set<FileSystemFeature> features = {FileSystemFeature::writeAccess, FileSystemFeature::dateAdded,
                                                FileSystemFeature::moveToTrash};
        bool extendedAttributes = true;
        // The most bytes one read() gives (0: as many as fit), to test readers with short reads.
        std::int64_t readChunkSize = 0;
        // Where createTempFile and createTempDirectory make their items, on the real disk.
        Path cachesFolder = Path::get("/tmp");
    };

    static std::shared_ptr<TestFileSystem> make(Options options);
    static std::shared_ptr<TestFileSystem> make() { return make(Options{}); }

    // One local test file system per process, installed as localFileSystem() on first use (on the main
    // thread). Tests that use it call reset() first.
    static const std::shared_ptr<TestFileSystem>& sharedLocal();

    // --- Building and looking (not counted, no failures; changes are reported to watchers) ---

    // The file for path text, as get() gives it.
    File file(std::string_view path);
    // Adds or replaces the item, making missing parent folders.
    void add(std::string_view path, TestFileNode node);
    void addFolder(std::string_view path) { add(path, TestFileNode::folder()); }
    void addFile(std::string_view path, std::string content = {}, std::uint16_t permissions = 0644) {
        add(path, TestFileNode::file(std::move(content), permissions));
    }
    void addSymbolicLink(std::string_view path, std::string target) {
        add(path, TestFileNode::symbolicLink(std::move(target)));
    }
    // An alias file referring to target.
    void addAlias(std::string_view path, std::string target);
    std::optional<TestFileNode> node(std::string_view path) const;
    bool has(std::string_view path) const { return node(path).has_value(); }
    // The content of a file; none when there is no file.
    std::optional<std::string> content(std::string_view path) const;
    // Changes the item in place; false when there is none.
    bool modifyNode(std::string_view path, const std::function<void(TestFileNode&)>& change);
    // The names in the folder, in name order.
    std::vector<std::string> childNames(std::string_view path) const;
    // Paths moved to the trash, in order.
    std::vector<Path> trashed() const;
    // Empties the tree (keeping the root folder) and forgets counts, failures, the trash and the hook.
    void reset();

    // --- Failures ---

    struct FailurePlan {
        // Calls that succeed before the first failure.
        int after = 0;
        // Failures before calls succeed again; -1: every later call.
        int times = -1;
    };
    // Calls of operation at path (any path when none) fail with error.
    void failOn(TestOperation operation, std::optional<Path> path, TovraError error, FailurePlan plan);
    void failOn(TestOperation operation, std::string_view path, TovraError error) {
        failOn(operation, Path::get(path), std::move(error), FailurePlan{});
    }
    void clearFailures();

    // --- Counting ---

    std::int64_t callCount(TestOperation operation) const;
    std::int64_t callCount(TestOperation operation, std::string_view path) const;
    // Listings and walks made and neither disposed nor destroyed.
    std::int64_t liveIteratorCount() const;
    // Streams opened and not closed (a stream destroyed without close() stays counted).
    std::int64_t unclosedStreamCount() const;
    // Called at the start of every counted call, on the calling thread, with no lock held.
    void setCallHook(std::function<void(TestOperation, const Path&)> hook);

    // Reports a change to the matching watchers as if it came from outside.
    void emit(const FileWatcherEvent& event);

    // --- FileSystem ---

    std::shared_ptr<FileSystemProvider> provider() override;
    void setProvider(std::shared_ptr<FileSystemProvider> provider);
    std::string name() override { return m_options.name; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::optional<File> parent() override;
    void setParent(std::optional<File> parent);
    File root() override { return get(m_options.rootPath); }
    bool isLocal() override { return m_options.isLocal; }
    std::shared_ptr<FileSystem> underlyingFileSystem() override;
    void setUnderlyingFileSystem(std::shared_ptr<FileSystem> fileSystem);
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override;
    bool supports(FileSystemFeature feature) override { return m_options.features.contains(feature); }
    File get(const Path& path) override;
    std::shared_ptr<FileIterator> getChildren(const Path& path, const FileData& data) override;
    std::shared_ptr<RecursiveFileIterator> walk(const Path& path, const FileData& data) override;
    bool exists(const Path& path, const FileData& data) override;
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData& data) override;
    void makeFolder(const Path& path, const FileData& data, std::uint16_t mode) override;
    void makeSymbolicLink(const Path& path, const FileData& data, std::string_view target,
                          std::uint16_t mode) override;
    void moveToTrash(const Path& path, const FileData& data) override;
    void delete_(const Path& path, const FileData& data) override;
    void rename(const Path& path, const FileData& data, const Path& target) override;
    std::unique_ptr<FileInputStream> openInputStream(const Path& path, const FileData& data) override;
    std::unique_ptr<FileOutputStream> openOutputStream(const Path& path, const FileData& data,
                                                       FileOutputStreamFlags flags,
                                                       std::uint16_t mode) override;
    FileInfo readInfo(const Path& path, const FileData& data, FileInfoFields fields) override;
    void writeAttributes(const Path& path, const FileData& data,
                         const std::vector<FileAttribute>& attributes) override;
    std::shared_ptr<FileWatcher> watch(const Path& path, FileWatchMode mode,
                                       FileWatchHandler handler) override;
    void flush(bool forced) override;
    std::optional<std::string> resolveAlias(const Path& path, const FileData& data) override;

    // --- ExtendedAttributeSupport ---

    std::vector<std::string> listAttributes(const Path& path, const FileData& data) override;
    std::vector<std::uint8_t> readAttribute(const Path& path, const FileData& data,
                                            std::string_view name) override;
    void writeAttribute(const Path& path, const FileData& data, std::string_view name,
                        std::span<const std::uint8_t> value) override;
    void removeAttribute(const Path& path, const FileData& data, std::string_view name) override;

    // Used by the file system's listings, walks and streams.
    struct Internals;

private:
    explicit TestFileSystem(Options options);

    std::shared_ptr<TestFileSystem> self();

    Options m_options;
    std::shared_ptr<Internals> m_internals;
    MutableDisposableContainer m_disposable;
};

} // namespace tovra::test
