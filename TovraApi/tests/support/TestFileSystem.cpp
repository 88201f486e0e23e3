/*
 * Keeps a whole file system in memory as a tree of nodes, and lets tests count, fail and observe
 * the calls made on it. A typical operation counts its call and runs the hook, throws an injected
 * failure if one matches, reads or changes the tree under the single mutex of Internals, and tells
 * the watchers once that mutex is released. Listings, walks and input streams work on snapshots
 * taken when they are opened, while output streams write straight into the tree. Hooks and watch
 * handlers run without that mutex, so they may call back into the file system.
 */
#include "TovraApi/tests/support/TestFileSystem.h"

#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/FileModel/SingleRecursiveFileIterator.h"
#include "TovraApi/FileModel/Timestamp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/stat.h>

namespace tovra::test {

namespace {

std::int64_t now() {
    return timestamp(std::chrono::system_clock::now());
}

// The counter is atomic, so file systems made on different threads get different ids: 1000, then
// 1001, and so on.
std::int32_t newDeviceId() {
    static std::atomic<std::int32_t> next{1000};
    return next++;
}

// The most symbolic links opening a stream follows, as the kernel.
constexpr int maxLinks = 40;

// With /a watched, a change at /a/b is seen in folder and tree mode, and one at /a/b/c in tree
// mode alone. The root is ruled out before parent() is asked for, as it has no folder above it.
bool watches(const Path& watched, FileWatchMode mode, const Path& changed) {
    switch (mode) {
    case FileWatchMode::file:
        return changed == watched;
    case FileWatchMode::folder:
        return changed == watched || (!changed.isRoot() && changed.parent() == watched);
    case FileWatchMode::tree:
        return changed.hasPrefix(watched);
    }
    return false;
}

} // namespace

// Declared early because Internals keeps weak pointers to watchers, while the body of TestWatcher
// needs the complete Internals.
class TestWatcher;

// The state behind one file system, shared with the iterators and streams it hands out, which keep
// it alive for as long as they need it. Once construction is over, the fields below the mutex are
// read and written with it held.
struct TestFileSystem::Internals {
    // One failOn() request with its progress. A rule without a path matches the operation on any
    // path; calls counts the matching calls seen, and failures those that were made to fail.
    struct Rule {
        TestOperation operation;
        std::optional<Path> path;
        TovraError error;
        FailurePlan plan;
        int calls = 0;
        int failures = 0;
    };

    // Not recursive: code that holds it must not call count(), injected(), check() or deliver(),
    // each of which locks it again.
    mutable std::mutex mutex;
    TestFileNode tree = TestFileNode::folder();
    // Calls by operation and path text. A call is entered under the path the caller passed, before
    // any link is followed.
    std::map<std::pair<TestOperation, std::string>, std::int64_t> counts;
    std::vector<Rule> rules;
    std::vector<Path> trash;
    std::function<void(TestOperation, const Path&)> hook;
    // Weak, so a watcher its owner drops without stop() simply gets no more events. Its expired
    // entry stays here until some other watcher is stopped.
    std::vector<std::weak_ptr<TestWatcher>> watchers;
    std::shared_ptr<FileSystemProvider> provider;
    std::optional<File> parent;
    std::shared_ptr<FileSystem> underlying;
    std::int64_t liveIterators = 0;
    // Raised when a stream is opened and lowered by its first close(). Destroying a stream does
    // not lower it, so a forgotten close stays visible to the test.
    std::int64_t unclosedStreams = 0;
    std::uint64_t nextInode = 100;

    // Counts the call and runs the hook.
    void count(TestOperation operation, const Path& path) {
        // Copied under the lock and called after it. A hook that uses the file system would
        // otherwise deadlock, and setCallHook() may replace the stored one while this copy runs.
        std::function<void(TestOperation, const Path&)> currentHook;
        {
            std::lock_guard lock(mutex);
            ++counts[{operation, path.rawValue()}];
            currentHook = hook;
        }
        if (currentHook)
            currentHook(operation, path);
    }

    // The failure injected for this call, if any.
    std::optional<TovraError> injected(TestOperation operation, const Path& path) {
        std::lock_guard lock(mutex);
        for (auto& rule : rules) {
            if (rule.operation != operation || (rule.path && *rule.path != path))
                continue;
            // Counted even when the call is let through. With after = 2 and times = 1, calls one
            // and two pass, the third fails and the fourth passes again; a negative times keeps
            // failing without end. The first rule that fires ends the search, so rules added later
            // do not count that call.
            ++rule.calls;
            if (rule.calls > rule.plan.after && (rule.plan.times < 0 || rule.failures < rule.plan.times)) {
                ++rule.failures;
                return rule.error;
            }
        }
        return std::nullopt;
    }

    // Counting comes first, so a call that fails is still counted, and the hook can add a failure
    // with failOn() that hits this very call.
    void check(TestOperation operation, const Path& path) {
        count(operation, path);
        if (auto error = injected(operation, path))
            throw *error;
    }

    // With the lock held.
    const TestFileNode* find(const Path& path) const { return tree.find(path); }

    // With the lock held: path with symbolic links followed, for opening streams and listing.
    Path followLinks(Path path) const {
        // Forty links may be followed; if the path reached after them is a link too, the result is
        // ELOOP. This also ends a loop of links that point at each other.
        for (int followed = 0;; ++followed) {
            // A path with nothing at it is returned as it stands, not reported, because the
            // callers differ: reading turns it into ENOENT, while openOutputStream() may create
            // the file there.
            const auto* node = find(path);
            if (!node || node->type != TestFileNode::Type::symbolicLink)
                return path;
            if (followed == maxLinks)
                throw POSIXErrors::of<ELOOP>();
            // The link text is resolved against the folder that holds the link, so a link at /a/l
            // with the text "b" leads to /a/b.
            path = path.parent().resolve(node->linkTarget);
        }
    }

    // With the lock held: the folder that is to hold a new item at path.
    void requireParentFolder(const Path& path) const {
        // The root has no parent to look up and exists already, hence EEXIST.
        if (path.isRoot())
            throw POSIXErrors::of<EEXIST>();
        // The parent is not followed if it is a symbolic link; it then counts as no folder and
        // gives ENOTDIR.
        const auto* folder = find(path.parent());
        if (!folder)
            throw POSIXErrors::of<ENOENT>();
        if (!folder->isFolder())
            throw POSIXErrors::of<ENOTDIR>();
    }

    // Defined after TestWatcher, whose members it uses. Call it without the lock held.
    void deliver(const std::vector<FileWatcherEvent>& events);
};

// Filters events by path and mode and hands the matching ones to its handler. It refers to
// Internals weakly, so a watcher that outlives its file system does not keep the tree in memory.
// Its own mutex may be held when the Internals one is taken, since a handler can call the file
// system; taking them the other way round could deadlock.
class TestWatcher final : public FileWatcher, public std::enable_shared_from_this<TestWatcher> {
public:
    TestWatcher(std::weak_ptr<TestFileSystem::Internals> internals, Path path, FileWatchMode mode,
                FileWatchHandler handler)
        : m_internals(std::move(internals)), m_path(std::move(path)), m_mode(mode),
          m_handler(std::move(handler)) {}

    void stop() override {
        {
            // If the handler is running on another thread, this waits for it to finish. A handler
            // that stops its own watcher gets through because the mutex is recursive. The lock
            // ends with this block, before the Internals mutex is taken.
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            m_stopped = true;
        }
        // Null once the file system is gone, and then there is no list to leave.
        if (const auto internals = m_internals.lock()) {
            std::lock_guard lock(internals->mutex);
            // Entries of watchers that no longer exist are cleared out in the same pass.
            std::erase_if(internals->watchers, [this](const auto& watcher) {
                const auto alive = watcher.lock();
                return !alive || alive.get() == this;
            });
        }
    }
    void dispose() override { stop(); }

    void deliver(const FileWatcherEvent& event) {
        // Held while the handler runs, so that no call is made once stop() has returned.
        std::lock_guard lock(m_mutex);
        // The stop flag is tested here because delivery works from a list copied earlier, which
        // may still hold a watcher stopped since. The event must carry a path, as the match
        // depends on it.
        if (m_stopped || !watches(m_path, m_mode, Path::get(*event.path())))
            return;
        m_handler(*this, event);
    }

private:
    std::weak_ptr<TestFileSystem::Internals> m_internals;
    Path m_path;
    FileWatchMode m_mode;
    FileWatchHandler m_handler;
    std::recursive_mutex m_mutex;
    bool m_stopped = false;
};

// Sends the events to the watchers registered at this moment. One that is added by a handler
// during delivery gets none of this batch.
void TestFileSystem::Internals::deliver(const std::vector<FileWatcherEvent>& events) {
    if (events.empty())
        return;
    // Strong pointers keep the watchers alive through the delivery, and copying them lets the
    // mutex go before the first handler runs.
    std::vector<std::shared_ptr<TestWatcher>> current;
    {
        std::lock_guard lock(mutex);
        for (const auto& watcher : watchers) {
            if (auto alive = watcher.lock())
                current.push_back(std::move(alive));
        }
    }
    // Each event reaches the watchers in turn before the next one starts, so a watcher that sees
    // both ends of a rename hears of the old path first.
    for (const auto& event : events) {
        for (const auto& watcher : current)
            watcher->deliver(event);
    }
}

namespace {

// Frees its place in the count of live listings once: at dispose() or at destruction.
class IteratorResource {
public:
    // Takes the Internals mutex, so a listing or walk has to be constructed after the caller has
    // released it.
    explicit IteratorResource(std::shared_ptr<TestFileSystem::Internals> internals)
        : m_internals(std::move(internals)) {
        std::lock_guard lock(m_internals->mutex);
        ++m_internals->liveIterators;
    }
    ~IteratorResource() { release(); }
    // A copy would lower the count a second time for a listing that was counted once.
    IteratorResource(const IteratorResource&) = delete;
    IteratorResource& operator=(const IteratorResource&) = delete;

    void release() {
        if (m_released)
            return;
        m_released = true;
        std::lock_guard lock(m_internals->mutex);
        --m_internals->liveIterators;
    }

private:
    std::shared_ptr<TestFileSystem::Internals> m_internals;
    bool m_released = false;
};

// Iterates over the entries copied when the folder was listed, so items added or removed later do
// not show. A failure to open the folder is stored and comes out of next(), not out of
// getChildren().
class TestListing final : public FileIterator {
public:
    TestListing(std::shared_ptr<TestFileSystem> fileSystem,
                std::shared_ptr<TestFileSystem::Internals> internals, Path path,
                std::vector<std::pair<std::string, TestFileNode>> entries, std::optional<TovraError> error)
        : m_fileSystem(std::move(fileSystem)), m_internals(internals), m_resource(std::move(internals)),
          m_path(std::move(path)), m_entries(std::move(entries)), m_error(std::move(error)) {}

    std::optional<File> next() override {
        m_internals->count(TestOperation::iteratorNext, m_path);
        // The opening failure is thrown again on each call, and before the injected rules are
        // asked, so these calls do not use up an iteratorNext rule.
        if (m_error)
            throw *m_error;
        // Asked before the end is tested, so the final call that returns nothing can fail too; a
        // folder of three entries takes four calls. The position has not moved yet, and calling
        // again after a failure goes on with the same entry.
        if (auto error = m_internals->injected(TestOperation::iteratorNext, m_path))
            throw *error;
        if (m_position == m_entries.size())
            return std::nullopt;
        // Child paths extend the path that was listed, even when it is a link: listing /l, a link
        // to /d, gives /l/x and not /d/x.
        const auto& [name, node] = m_entries[m_position++];
        return File(m_fileSystem, m_path.appendingComponent(name),
                    std::make_shared<const TestFileNode>(node));
    }

    void dispose() override {
        // Every call is counted, but the place in the live count is given back once.
        m_internals->count(TestOperation::iteratorDispose, m_path);
        m_resource.release();
    }

private:
    std::shared_ptr<TestFileSystem> m_fileSystem;
    // Has to stay above m_resource. Members are initialised in this order, and the constructor
    // copies its argument here before moving it there.
    std::shared_ptr<TestFileSystem::Internals> m_internals;
    IteratorResource m_resource;
    Path m_path;
    std::vector<std::pair<std::string, TestFileNode>> m_entries;
    std::optional<TovraError> m_error;
    std::size_t m_position = 0;
};

// Depth first, siblings in name order; an injected walk failure at a folder gives its folderError
// entry in place of its contents, right after the folder itself, as a local walk of a folder that cannot
// be opened does.
class TestWalk final : public RecursiveFileIterator {
public:
    // Works on a copy of the start node. Copies share their children until one side changes, so
    // taking the snapshot is cheap and later changes to the tree do not reach the walk.
    TestWalk(std::shared_ptr<TestFileSystem> fileSystem, std::shared_ptr<TestFileSystem::Internals> internals,
             Path path, TestFileNode node)
        : m_fileSystem(std::move(fileSystem)), m_internals(internals), m_resource(std::move(internals)),
          m_path(std::move(path)), m_node(std::move(node)) {}

    // A folder /a holding one file b gives three entries: folder /a, file /a/b, then
    // folderPostOrder /a. Unlike a listing, a walk neither counts these calls nor applies
    // iteratorNext rules.
    std::optional<RecursiveFileIteratorEntry> next() override {
        // Goes before the stack, so that the error directly follows its folder and no sibling
        // slips in between.
        if (m_unreadable) {
            auto entry = std::move(*m_unreadable);
            m_unreadable.reset();
            return entry;
        }
        if (m_stack.empty()) {
            // An empty stack means either that nothing has been produced yet or that all is done,
            // and the flag tells the two apart. It also ends the walk after a start that is a
            // plain file or an unreadable folder, which puts nothing on the stack.
            if (m_started)
                return std::nullopt;
            m_started = true;
            return produce(m_path, m_node);
        }
        auto& top = m_stack.back();
        if (top.position != top.node.children().end()) {
            // The position moves on before produce() runs, because produce() may push onto the
            // stack and leave top dangling. Path and node are copied out first for the same
            // reason.
            const auto& [name, child] = *top.position++;
            Path path = top.path.appendingComponent(name);
            TestFileNode node = child;
            return produce(std::move(path), std::move(node));
        }
        // The children are used up, so the folder is reported a second time, now as finished.
        Item done = std::move(m_stack.back());
        m_stack.pop_back();
        return RecursiveFileIteratorEntry::folderPostOrder(
            File(m_fileSystem, done.path, std::make_shared<const TestFileNode>(done.node)));
    }

    void dispose() override {
        m_internals->count(TestOperation::iteratorDispose, m_path);
        m_resource.release();
    }

private:
    // A folder that has been entered but not finished, with the next child to visit.
    struct Item {
        Path path;
        TestFileNode node;
        FileNodeChildren<TestFileNode>::const_iterator position;
    };

    RecursiveFileIteratorEntry produce(Path path, TestFileNode node) {
        // Made first, while path and node are still whole; both are moved into the stack item
        // further down.
        File file(m_fileSystem, path, std::make_shared<const TestFileNode>(node));
        if (!node.isFolder())
            return RecursiveFileIteratorEntry::file(std::move(file));
        // The rule is asked once for each folder met, the start included. With after = 1 and no
        // path, the first folder is read and the second is unreadable. Such a folder is not
        // pushed, so it has no folderPostOrder entry.
        if (auto error = m_internals->injected(TestOperation::walk, path)) {
            m_unreadable = RecursiveFileIteratorEntry::folderError(file, std::move(*error));
            return RecursiveFileIteratorEntry::folder(std::move(file));
        }
        m_stack.push_back(Item{std::move(path), std::move(node), {}});
        // The item's own copy of the children keeps the storage the position points into.
        m_stack.back().position = m_stack.back().node.children().begin();
        return RecursiveFileIteratorEntry::folder(std::move(file));
    }

    std::shared_ptr<TestFileSystem> m_fileSystem;
    std::shared_ptr<TestFileSystem::Internals> m_internals;
    IteratorResource m_resource;
    Path m_path;
    TestFileNode m_node;
    bool m_started = false;
    std::vector<Item> m_stack;
    // The folderError that follows an unreadable folder.
    std::optional<RecursiveFileIteratorEntry> m_unreadable;
};

// Reads the content as it was at opening. Later writes put a new string into the node and leave
// this one alone.
class TestInputStream final : public FileInputStream {
public:
    TestInputStream(std::shared_ptr<TestFileSystem::Internals> internals, Path path,
                    std::shared_ptr<const std::string> content, std::int64_t chunkSize)
        : m_internals(std::move(internals)), m_path(std::move(path)), m_content(std::move(content)),
          m_chunkSize(chunkSize) {}

    std::int64_t read(std::span<std::uint8_t> target) override {
        m_internals->check(TestOperation::read, m_path);
        // Ten bytes read into a buffer of eight with a chunk size of 4 come as 4, 4, 2 and then 0
        // for the end. The position never passes the size, so the subtraction cannot wrap. A chunk
        // size of 0 or less sets no limit.
        std::size_t count = std::min(target.size(), m_content->size() - m_position);
        if (m_chunkSize > 0)
            count = std::min(count, static_cast<std::size_t>(m_chunkSize));
        std::memcpy(target.data(), m_content->data() + m_position, count);
        m_position += count;
        return static_cast<std::int64_t>(count);
    }

    // Uses count() and not check(): the function is noexcept, so a failure rule for
    // closeInputStream has no effect here, and a hook that throws would end the program. Repeated
    // calls are counted but lower the number of open streams once.
    void close() noexcept override {
        m_internals->count(TestOperation::closeInputStream, m_path);
        if (m_closed)
            return;
        m_closed = true;
        std::lock_guard lock(m_internals->mutex);
        --m_internals->unclosedStreams;
    }

private:
    std::shared_ptr<TestFileSystem::Internals> m_internals;
    Path m_path;
    std::shared_ptr<const std::string> m_content;
    std::int64_t m_chunkSize;
    std::size_t m_position = 0;
    bool m_closed = false;
};

// Keeps no buffer and no offset: each write is appended to whatever the node at the path holds at
// that moment and is visible at once.
class TestOutputStream final : public FileOutputStream {
public:
    TestOutputStream(std::shared_ptr<TestFileSystem::Internals> internals, Path path)
        : m_internals(std::move(internals)), m_path(std::move(path)) {}

    void write(std::span<const std::uint8_t> data) override {
        m_internals->check(TestOperation::write, m_path);
        {
            std::lock_guard lock(m_internals->mutex);
            // The node is looked up anew for each write. If the file was deleted or renamed after
            // opening, the change function is not run and the write fails with ENOENT.
            bool found = false;
            m_internals->tree.modify(m_path, [&](TestFileNode& node) {
                found = true;
                node.append(data.data(), data.size());
                node.dateModified = now();
            });
            if (!found)
                throw POSIXErrors::of<ENOENT>();
        }
        // Sent for each write, after the lock's block has ended, because deliver() takes the same
        // mutex.
        m_internals->deliver({FileWatcherEvent::modify(m_path.rawValue())});
    }

    void close() override {
        m_internals->count(TestOperation::closeOutputStream, m_path);
        if (!m_closed) {
            // The stream counts as closed before the injected failure is thrown. A close that
            // fails therefore leaves no open stream behind, and trying again does not lower the
            // number twice.
            m_closed = true;
            std::lock_guard lock(m_internals->mutex);
            --m_internals->unclosedStreams;
        }
        if (auto error = m_internals->injected(TestOperation::closeOutputStream, m_path))
            throw *error;
    }

private:
    std::shared_ptr<TestFileSystem::Internals> m_internals;
    Path m_path;
    bool m_closed = false;
};

// What readInfo reads the field groups from.
struct InfoSource {
    // References to the node copy and the path inside readInfo(), so a source must not be kept
    // beyond that call.
    const TestFileNode& node;
    const Path& path;
    const TestFileSystem::Options& options;
    bool writable;
};

void readNodeIdentity(FileInfo& info, const InfoSource& source) {
    info.deviceId = source.options.deviceId;
    info.inodeId = source.node.inode;
    // Fixed at 2 for a folder, whatever number of subfolders it has.
    info.hardLinkCount = source.node.isFolder() ? 2 : 1;
}

void readMode(FileInfo& info, const InfoSource& source) {
    info.mode = source.node.mode();
}

void readOwner(FileInfo& info, const InfoSource& source) {
    info.ownerId = source.node.ownerId;
    info.groupId = source.node.groupId;
}

void readSize(FileInfo& info, const InfoSource& source) {
    info.size = source.node.size();
}

void readDateCreated(FileInfo& info, const InfoSource& source) {
    info.dateCreated = source.node.dateCreated;
}

void readDateModified(FileInfo& info, const InfoSource& source) {
    info.dateModified = source.node.dateModified;
}

void readDateAdded(FileInfo& info, const InfoSource& source) {
    info.dateAdded = source.node.dateAdded;
}

void readHiddenAttribute(FileInfo& info, const InfoSource& source) {
    // Either the node's own mark or a leading dot is enough. The root is excluded before its name
    // is asked for.
    if (source.node.hidden || (!source.path.isRoot() && source.path.name().starts_with('.')))
        info.flags.insert(FileFlags::isHidden);
}

void readDarwinAttributes(FileInfo& info, const InfoSource& source) {
    const TestFileNode& node = source.node;
    if (node.package)
        info.flags.insert(FileFlags::isPackage);
    if (node.application)
        info.flags.insert(FileFlags::isApplication);
    // One execute bit of the three suffices: 0755 & 0111 is not zero, 0644 & 0111 is. On folders
    // these bits mean search permission, so only files get the flag.
    if (node.type == TestFileNode::Type::file && (node.permissions & 0111) != 0)
        info.flags.insert(FileFlags::isExecutable);
    if (node.aliasTarget)
        info.flags.insert(FileFlags::isAlias);
}

void readIcon(FileInfo& info, const InfoSource& source) {
    const TestFileNode& node = source.node;
    info.icon = Icon::themeName(node.isFolder()                                 ? "inode-directory"
                                : node.type == TestFileNode::Type::symbolicLink ? "inode-symlink"
                                                                                : "text-x-generic");
}

void readDeviceInfo(FileInfo& info, const InfoSource& source) {
    const auto& options = source.options;
    auto flags = options.isLocal ? StorageDeviceFlags::local : StorageDeviceFlags{};
    if (!source.writable)
        flags.insert(StorageDeviceFlags::readOnly);
    // The sizes and counts are constants and do not follow what the tree holds.
    info.deviceInfo =
        StorageDeviceInfo({options.deviceId, 0}, 0, 4096, 4096, 1 << 20, 1 << 19, 1 << 19, 1 << 16, 1 << 15,
                          "testfs", options.rootPath.rawValue(), options.name, flags);
}

// Each field group with the function that fills it in.
const std::pair<FileInfoFields, void (*)(FileInfo&, const InfoSource&)> infoReaders[] = {
    {FileInfoFields::node, readNodeIdentity},
    {FileInfoFields::mode, readMode},
    {FileInfoFields::owner, readOwner},
    {FileInfoFields::size, readSize},
    {FileInfoFields::dateCreated, readDateCreated},
    {FileInfoFields::dateModified, readDateModified},
    {FileInfoFields::dateAdded, readDateAdded},
    {FileInfoFields::hiddenAttribute, readHiddenAttribute},
    {FileInfoFields::darwinAttributes, readDarwinAttributes},
    {FileInfoFields::icon, readIcon},
    {FileInfoFields::deviceInfo, readDeviceInfo},
};

} // namespace

// The base class is initialised first, so it reads cachesFolder before options is moved into the
// member.
TestFileSystem::TestFileSystem(Options options)
    : LocalFileSystem(options.cachesFolder), m_options(std::move(options)),
      m_internals(std::make_shared<Internals>()) {
    // Zero asks for a fresh id; any other value is kept, which lets two file systems pose as one
    // device.
    if (m_options.deviceId == 0)
        m_options.deviceId = newDeviceId();
    m_internals->tree.insert(m_options.rootPath, TestFileNode::folder());
}

std::shared_ptr<TestFileSystem> TestFileSystem::make(Options options) {
    // The constructor is private; make_shared cannot reach it.
    return std::shared_ptr<TestFileSystem>(new TestFileSystem(std::move(options)));
}

// Made on the first call, which also registers it as the local file system. Its users share one
// tree, with its rules and counts, so what one test leaves behind is there for the next until
// reset().
const std::shared_ptr<TestFileSystem>& TestFileSystem::sharedLocal() {
    static const std::shared_ptr<TestFileSystem> instance = [] {
        Options options;
        options.name = "Local";
        options.isLocal = true;
        auto fileSystem = make(std::move(options));
        Internal::setLocalFileSystem(fileSystem);
        return fileSystem;
    }();
    return instance;
}

// Needs the object to be owned by a shared_ptr already, as make() arranges; it cannot be used in
// the constructor.
std::shared_ptr<TestFileSystem> TestFileSystem::self() {
    return std::static_pointer_cast<TestFileSystem>(shared_from_this());
}

// Passes through get(), so looking up a file this way adds to the get count.
File TestFileSystem::file(std::string_view path) {
    return get(Path::get(path));
}

// Meant for setting up a test: it is not counted, cannot be made to fail and ignores write access,
// but watchers do hear of it.
void TestFileSystem::add(std::string_view text, TestFileNode node) {
    const Path path = Path::get(text);
    bool existed = false;
    {
        std::lock_guard lock(m_internals->mutex);
        // Has to be asked before the insertion, after which the path exists in either case. The
        // answer picks between a modify and a create event.
        existed = m_internals->find(path) != nullptr;
        // A number set by the caller is kept, so a test can give two paths the same inode.
        if (node.inode == 0)
            node.inode = m_internals->nextInode++;
        m_internals->tree.insert(path, std::move(node));
    }
    m_internals->deliver(
        {existed ? FileWatcherEvent::modify(path.rawValue()) : FileWatcherEvent::create(path.rawValue())});
}

// An alias is an ordinary empty file that carries a target text. The target need not exist;
// resolveAlias() looks for it later.
void TestFileSystem::addAlias(std::string_view path, std::string target) {
    auto node = TestFileNode::file();
    node.aliasTarget = std::move(target);
    add(path, std::move(node));
}

// Returns a copy made under the lock, which the caller can use freely but which does not follow
// later changes. A symbolic link is returned as the link itself.
std::optional<TestFileNode> TestFileSystem::node(std::string_view path) const {
    std::lock_guard lock(m_internals->mutex);
    const auto* found = m_internals->find(Path::get(path));
    return found ? std::optional<TestFileNode>(*found) : std::nullopt;
}

std::optional<std::string> TestFileSystem::content(std::string_view path) const {
    const auto found = node(path);
    // Nothing is returned for a folder or a link, which keeps them apart from an empty file, whose
    // result is an empty string.
    if (!found || found->type != TestFileNode::Type::file)
        return std::nullopt;
    return found->content();
}

// The change function runs with the lock held, so it must not call the file system. Without a node
// at the path it is not run, no event is sent and the result is false.
bool TestFileSystem::modifyNode(std::string_view text, const std::function<void(TestFileNode&)>& change) {
    const Path path = Path::get(text);
    bool found = false;
    {
        std::lock_guard lock(m_internals->mutex);
        m_internals->tree.modify(path, [&](TestFileNode& node) {
            found = true;
            change(node);
        });
    }
    if (found)
        m_internals->deliver({FileWatcherEvent::modify(path.rawValue())});
    return found;
}

// A missing path gives an empty list, just as an empty folder does.
std::vector<std::string> TestFileSystem::childNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const auto folder = node(path)) {
        for (const auto& [name, child] : folder->children())
            names.push_back(name);
    }
    return names;
}

std::vector<Path> TestFileSystem::trashed() const {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->trash;
}

// Restores the empty tree without telling the watchers. Watchers, provider, parent and underlying
// file system stay. The numbers of live iterators and open streams stay too, since those objects
// still exist and will lower them later. Inode numbers carry on, so new items do not repeat old
// ones.
void TestFileSystem::reset() {
    std::lock_guard lock(m_internals->mutex);
    m_internals->tree = TestFileNode::folder();
    m_internals->tree.insert(m_options.rootPath, TestFileNode::folder());
    m_internals->counts.clear();
    m_internals->rules.clear();
    m_internals->trash.clear();
    m_internals->hook = nullptr;
}

// Rules are asked in the order they were added. The path is compared with the one the operation is
// called with, so a rule for a link's target does not match opening the link.
void TestFileSystem::failOn(TestOperation operation, std::optional<Path> path, TovraError error,
                            FailurePlan plan) {
    std::lock_guard lock(m_internals->mutex);
    m_internals->rules.push_back(Internals::Rule{operation, std::move(path), std::move(error), plan});
}

void TestFileSystem::clearFailures() {
    std::lock_guard lock(m_internals->mutex);
    m_internals->rules.clear();
}

std::int64_t TestFileSystem::callCount(TestOperation operation) const {
    std::lock_guard lock(m_internals->mutex);
    std::int64_t total = 0;
    for (const auto& [key, count] : m_internals->counts) {
        if (key.first == operation)
            total += count;
    }
    return total;
}

// The text is turned into a Path first, so that it is compared in the same form as the stored
// keys.
std::int64_t TestFileSystem::callCount(TestOperation operation, std::string_view path) const {
    const Path normalised = Path::get(path);
    std::lock_guard lock(m_internals->mutex);
    const auto found = m_internals->counts.find({operation, normalised.rawValue()});
    return found == m_internals->counts.end() ? 0 : found->second;
}

std::int64_t TestFileSystem::liveIteratorCount() const {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->liveIterators;
}

std::int64_t TestFileSystem::unclosedStreamCount() const {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->unclosedStreams;
}

// An empty function switches the hook off.
void TestFileSystem::setCallHook(std::function<void(TestOperation, const Path&)> hook) {
    std::lock_guard lock(m_internals->mutex);
    m_internals->hook = std::move(hook);
}

// Announces a change without making one. The watchers still filter it by path and mode.
void TestFileSystem::emit(const FileWatcherEvent& event) {
    m_internals->deliver({event});
}

std::shared_ptr<FileSystemProvider> TestFileSystem::provider() {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->provider;
}

void TestFileSystem::setProvider(std::shared_ptr<FileSystemProvider> provider) {
    std::lock_guard lock(m_internals->mutex);
    m_internals->provider = std::move(provider);
}

std::optional<File> TestFileSystem::parent() {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->parent;
}

void TestFileSystem::setParent(std::optional<File> parent) {
    std::lock_guard lock(m_internals->mutex);
    m_internals->parent = std::move(parent);
}

std::shared_ptr<FileSystem> TestFileSystem::underlyingFileSystem() {
    std::lock_guard lock(m_internals->mutex);
    return m_internals->underlying;
}

void TestFileSystem::setUnderlyingFileSystem(std::shared_ptr<FileSystem> fileSystem) {
    std::lock_guard lock(m_internals->mutex);
    m_internals->underlying = std::move(fileSystem);
}

std::shared_ptr<ExtendedAttributeSupport> TestFileSystem::xattrs() {
    if (!m_options.extendedAttributes)
        return nullptr;
    // Shares ownership with the file system while pointing at its attribute interface, so holding
    // the result keeps the whole file system alive.
    return std::shared_ptr<ExtendedAttributeSupport>(self(), static_cast<ExtendedAttributeSupport*>(this));
}

// A path with nothing at it is no error: the File is returned with empty data. The call is
// counted, but failure rules do not apply to it.
File TestFileSystem::get(const Path& path) {
    m_internals->count(TestOperation::get, path);
    FileData data;
    {
        std::lock_guard lock(m_internals->mutex);
        if (const auto* node = m_internals->find(path))
            data = std::make_shared<const TestFileNode>(*node);
    }
    return File(self(), path, std::move(data));
}

std::shared_ptr<FileIterator> TestFileSystem::getChildren(const Path& path, const FileData&) {
    m_internals->count(TestOperation::getChildren, path);
    // Asked through injected() and not check(), so the failure is carried into the listing and
    // appears at its first next().
    std::optional<TovraError> error = m_internals->injected(TestOperation::getChildren, path);
    std::vector<std::pair<std::string, TestFileNode>> entries;
    if (!error) {
        // Real failures take the same way as injected ones: a missing folder, a non-folder or too
        // many links is caught here and stored for next().
        try {
            std::lock_guard lock(m_internals->mutex);
            const auto* folder = m_internals->find(m_internals->followLinks(path));
            if (!folder)
                throw POSIXErrors::of<ENOENT>();
            if (!folder->isFolder())
                throw POSIXErrors::of<ENOTDIR>();
            // Copied because the pointer into the tree is good only while the lock is held. The
            // lock ends with this block, before TestListing locks the mutex to count itself.
            entries.assign(folder->children().begin(), folder->children().end());
        } catch (const TovraError& failure) {
            error = failure;
        }
    }
    return std::make_shared<TestListing>(self(), m_internals, path, std::move(entries), std::move(error));
}

// Opening a walk does not ask the failure rules; they are applied at each folder it reaches. A
// start that is a symbolic link is not followed and gives one file entry.
std::shared_ptr<RecursiveFileIterator> TestFileSystem::walk(const Path& path, const FileData&) {
    m_internals->count(TestOperation::walk, path);
    std::optional<TestFileNode> start;
    {
        std::lock_guard lock(m_internals->mutex);
        if (const auto* node = m_internals->find(path))
            start = *node;
    }
    // A missing start is reported as the single entry of the walk, so the caller meets the error
    // while iterating.
    if (!start)
        return std::make_shared<SingleRecursiveFileIterator>(
            RecursiveFileIteratorEntry::error(POSIXErrors::of<ENOENT>()));
    return std::make_shared<TestWalk>(self(), m_internals, path, std::move(*start));
}

// Looks at the item itself, so a symbolic link exists even when its target does not.
bool TestFileSystem::exists(const Path& path, const FileData&) {
    m_internals->count(TestOperation::exists, path);
    std::lock_guard lock(m_internals->mutex);
    return m_internals->find(path) != nullptr;
}

std::optional<std::string> TestFileSystem::readSymbolicLink(const Path& path, const FileData&) {
    m_internals->check(TestOperation::readSymbolicLink, path);
    std::lock_guard lock(m_internals->mutex);
    const auto* node = m_internals->find(path);
    if (!node)
        throw POSIXErrors::of<ENOENT>();
    // An item that is no link, or a link without text, gives nothing; a missing path is an error.
    if (node->type != TestFileNode::Type::symbolicLink || node->linkTarget.empty())
        return std::nullopt;
    return node->linkTarget;
}

// The order of the tests decides which error is seen: an injected failure, then missing write
// access, then EEXIST, then trouble with the parent.
void TestFileSystem::makeFolder(const Path& path, const FileData&, std::uint16_t mode) {
    m_internals->check(TestOperation::makeFolder, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    {
        std::lock_guard lock(m_internals->mutex);
        if (m_internals->find(path))
            throw POSIXErrors::of<EEXIST>();
        m_internals->requireParentFolder(path);
        // The mask drops file type bits a caller may pass along with the permissions: 040755
        // becomes 0755.
        auto node = TestFileNode::folder(mode & 07777);
        node.inode = m_internals->nextInode++;
        // One reading of the clock serves all three dates, so they are equal in a new item.
        node.dateCreated = node.dateModified = node.dateAdded = now();
        m_internals->tree.insert(path, std::move(node));
    }
    m_internals->deliver({FileWatcherEvent::create(path.rawValue())});
}

// The target text is stored without being looked up, so a link to nothing can be made.
void TestFileSystem::makeSymbolicLink(const Path& path, const FileData&, std::string_view target,
                                      std::uint16_t mode) {
    m_internals->check(TestOperation::makeSymbolicLink, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    {
        std::lock_guard lock(m_internals->mutex);
        if (m_internals->find(path))
            throw POSIXErrors::of<EEXIST>();
        m_internals->requireParentFolder(path);
        auto node = TestFileNode::symbolicLink(std::string(target));
        node.permissions = mode & 07777;
        node.inode = m_internals->nextInode++;
        node.dateCreated = node.dateModified = node.dateAdded = now();
        m_internals->tree.insert(path, std::move(node));
    }
    m_internals->deliver({FileWatcherEvent::create(path.rawValue())});
}

// Depends on the moveToTrash feature and not on write access. Only the path goes into the trash
// list; the node leaves the tree and cannot be brought back from there.
void TestFileSystem::moveToTrash(const Path& path, const FileData&) {
    m_internals->check(TestOperation::moveToTrash, path);
    if (!supports(FileSystemFeature::moveToTrash))
        throw GenericErrors::unsupported();
    {
        std::lock_guard lock(m_internals->mutex);
        if (!m_internals->find(path))
            throw POSIXErrors::of<ENOENT>();
        // The root folder of the file system cannot be taken away, like a mount point in use.
        if (path.isRoot() || path == m_options.rootPath)
            throw POSIXErrors::of<EBUSY>();
        m_internals->tree.remove(path);
        m_internals->trash.push_back(path);
    }
    m_internals->deliver({FileWatcherEvent::delete_(path.rawValue())});
}

// Removes the item itself, so deleting a link leaves its target. Folders have to be emptied first.
void TestFileSystem::delete_(const Path& path, const FileData&) {
    m_internals->check(TestOperation::delete_, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    {
        std::lock_guard lock(m_internals->mutex);
        const auto* node = m_internals->find(path);
        if (!node)
            throw POSIXErrors::of<ENOENT>();
        if (path.isRoot() || path == m_options.rootPath)
            throw POSIXErrors::of<EBUSY>();
        if (node->isFolder() && !node->children().empty())
            throw POSIXErrors::of<ENOTEMPTY>();
        m_internals->tree.remove(path);
    }
    m_internals->deliver({FileWatcherEvent::delete_(path.rawValue())});
}

void TestFileSystem::rename(const Path& path, const FileData&, const Path& target) {
    m_internals->check(TestOperation::rename, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    {
        std::lock_guard lock(m_internals->mutex);
        const auto* source = m_internals->find(path);
        if (!source)
            throw POSIXErrors::of<ENOENT>();
        // Renaming an item to its own path succeeds without a change and without an event. It is
        // settled before the prefix test below, which would have to tell this case apart.
        if (target == path)
            return;
        if (path.isRoot() || path == m_options.rootPath)
            throw POSIXErrors::of<EBUSY>();
        // A folder cannot move into itself: /a to /a/b would cut the subtree off from the tree.
        if (target.hasPrefix(path))
            throw POSIXErrors::of<EINVAL>();
        m_internals->requireParentFolder(target);
        // An existing target is replaced if the kinds agree: a file or link by another, an empty
        // folder by a folder.
        if (const auto* existing = m_internals->find(target)) {
            if (source->isFolder() && !existing->isFolder())
                throw POSIXErrors::of<ENOTDIR>();
            if (!source->isFolder() && existing->isFolder())
                throw POSIXErrors::of<EISDIR>();
            if (existing->isFolder() && !existing->children().empty())
                throw POSIXErrors::of<ENOTEMPTY>();
        }
        // Copied before the removal, because source points into the tree and is invalid
        // afterwards. The copy keeps its inode and dates, as a rename should.
        TestFileNode moved = *source;
        // The old target goes as well before the insertion, so nothing of it remains under the new
        // name.
        m_internals->tree.remove(path);
        m_internals->tree.remove(target);
        m_internals->tree.insert(target, std::move(moved));
    }
    m_internals->deliver(
        {FileWatcherEvent::rename(path.rawValue()), FileWatcherEvent::rename(target.rawValue())});
}

std::unique_ptr<FileInputStream> TestFileSystem::openInputStream(const Path& path, const FileData&) {
    m_internals->check(TestOperation::openInputStream, path);
    std::shared_ptr<const std::string> content;
    {
        std::lock_guard lock(m_internals->mutex);
        // Links are followed here, so a link to nothing gives ENOENT and a link to a folder
        // EISDIR.
        const auto* node = m_internals->find(m_internals->followLinks(path));
        if (!node)
            throw POSIXErrors::of<ENOENT>();
        if (node->isFolder())
            throw POSIXErrors::of<EISDIR>();
        content = node->sharedContent();
        // Raised after the last test that can throw; a failed opening gives the caller no stream
        // to close.
        ++m_internals->unclosedStreams;
    }
    // The stream keeps the path that was asked for, so reads through a link are counted, and
    // failed, under the link's path.
    return std::make_unique<TestInputStream>(m_internals, path, std::move(content), m_options.readChunkSize);
}

std::unique_ptr<FileOutputStream> TestFileSystem::openOutputStream(const Path& path, const FileData&,
                                                                   FileOutputStreamFlags flags,
                                                                   std::uint16_t mode) {
    m_internals->check(TestOperation::openOutputStream, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    const bool create = flags.contains(FileOutputStreamFlags::create);
    // The exclusive flag has a meaning only together with create; alone it is ignored.
    const bool exclusive = create && flags.contains(FileOutputStreamFlags::exclusive);
    Path written = path;
    bool created = false;
    {
        std::lock_guard lock(m_internals->mutex);
        // Like O_EXCL, an existing link counts as existing and is not followed.
        if (exclusive && m_internals->find(path))
            throw POSIXErrors::of<EEXIST>();
        // May lead to a path with nothing there. With create set, the file is then made at the
        // link's target and the link stays.
        written = m_internals->followLinks(path);
        if (const auto* node = m_internals->find(written)) {
            if (node->isFolder())
                throw POSIXErrors::of<EISDIR>();
            // An existing file is emptied on opening and keeps its permissions, as mode applies to
            // new files only. Readers already open keep their old content.
            m_internals->tree.modify(written, [](TestFileNode& file) {
                file.setContent({});
                file.dateModified = now();
            });
        } else {
            if (!create)
                throw POSIXErrors::of<ENOENT>();
            m_internals->requireParentFolder(written);
            auto fresh = TestFileNode::file({}, mode & 07777);
            fresh.inode = m_internals->nextInode++;
            fresh.dateCreated = fresh.dateModified = fresh.dateAdded = now();
            m_internals->tree.insert(written, std::move(fresh));
            created = true;
        }
        // Reached by both branches once nothing more can refuse the opening.
        ++m_internals->unclosedStreams;
    }
    m_internals->deliver({created ? FileWatcherEvent::create(written.rawValue())
                                  : FileWatcherEvent::modify(written.rawValue())});
    // Gets the path after links, unlike an input stream. Writes need the real node, and their
    // counts and failure rules go by that path.
    return std::make_unique<TestOutputStream>(m_internals, written);
}

// Describes the item itself, so for a symbolic link it reports the link and not the target.
FileInfo TestFileSystem::readInfo(const Path& path, const FileData&, FileInfoFields fields) {
    m_internals->check(TestOperation::readInfo, path);
    std::optional<TestFileNode> found;
    {
        std::lock_guard lock(m_internals->mutex);
        // Copied so that the readers below can run without the lock.
        if (const auto* node = m_internals->find(path))
            found = *node;
    }
    if (!found)
        throw POSIXErrors::of<ENOENT>();
    // Dropped without an error: the caller learns from info.fields that the date was not supplied.
    if (!supports(FileSystemFeature::dateAdded))
        fields.remove(FileInfoFields::dateAdded);
    const InfoSource source{*found, path, m_options, supports(FileSystemFeature::writeAccess)};
    FileInfo info(File(self(), path, std::make_shared<const TestFileNode>(*found)));
    for (const auto& [group, read] : infoReaders) {
        if (fields.contains(group)) {
            read(info, source);
            // Records what was filled in. A request for mode and size runs two of the readers and
            // leaves just those two groups marked.
            info.fields.insert(group);
        }
    }
    return info;
}

void TestFileSystem::writeAttributes(const Path& path, const FileData&,
                                     const std::vector<FileAttribute>& attributes) {
    m_internals->check(TestOperation::writeAttributes, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    // All attributes are tested before the first is applied, so a refused request leaves the node
    // as it was.
    for (const auto& attribute : attributes) {
        if (attribute.as<FileAttribute::DateAdded>() && !supports(FileSystemFeature::dateAdded))
            throw GenericErrors::unsupported();
    }
    {
        std::lock_guard lock(m_internals->mutex);
        if (!m_internals->find(path))
            throw POSIXErrors::of<ENOENT>();
        m_internals->tree.modify(path, [&](TestFileNode& node) {
            // Applied in list order, so the later of two values for one field wins. Kinds not
            // named here are passed over. The modification date changes only if it is in the list.
            for (const auto& attribute : attributes) {
                if (const auto* owner = attribute.as<FileAttribute::OwnerId>())
                    node.ownerId = owner->value;
                else if (const auto* group = attribute.as<FileAttribute::GroupId>())
                    node.groupId = group->value;
                else if (const auto* access = attribute.as<FileAttribute::Access>())
                    node.permissions = static_cast<std::uint16_t>(access->mask & 07777);
                else if (const auto* created = attribute.as<FileAttribute::DateCreated>())
                    node.dateCreated = created->value;
                else if (const auto* modified = attribute.as<FileAttribute::DateModified>())
                    node.dateModified = modified->value;
                else if (const auto* added = attribute.as<FileAttribute::DateAdded>())
                    node.dateAdded = added->value;
            }
        });
    }
    m_internals->deliver({FileWatcherEvent::modify(path.rawValue())});
}

// The path need not exist yet. The caller has to keep the result, since the list holds it weakly
// and events stop when it is dropped.
std::shared_ptr<FileWatcher> TestFileSystem::watch(const Path& path, FileWatchMode mode,
                                                   FileWatchHandler handler) {
    m_internals->check(TestOperation::watch, path);
    auto watcher = std::make_shared<TestWatcher>(m_internals, path, mode, std::move(handler));
    std::lock_guard lock(m_internals->mutex);
    m_internals->watchers.push_back(watcher);
    return watcher;
}

// There is nothing to write out, so this only counts the call, under the root path, and lets a
// test make it fail.
void TestFileSystem::flush(bool) {
    m_internals->check(TestOperation::flush, m_options.rootPath);
}

std::optional<std::string> TestFileSystem::resolveAlias(const Path& path, const FileData&) {
    m_internals->check(TestOperation::resolveAlias, path);
    std::lock_guard lock(m_internals->mutex);
    const auto* node = m_internals->find(path);
    if (!node)
        throw POSIXErrors::of<ENOENT>();
    if (!node->aliasTarget)
        return std::nullopt;
    // A target that does not exist gives the same empty result as a file that is no alias.
    // Relative text is resolved from the alias's own folder, but the text is returned as it was
    // stored.
    if (!m_internals->find(path.parent().resolve(*node->aliasTarget)))
        return std::nullopt;
    return node->aliasTarget;
}

std::vector<std::string> TestFileSystem::listAttributes(const Path& path, const FileData&) {
    m_internals->check(TestOperation::listAttributes, path);
    std::lock_guard lock(m_internals->mutex);
    const auto* node = m_internals->find(path);
    if (!node)
        throw POSIXErrors::of<ENOENT>();
    std::vector<std::string> names;
    for (const auto& [name, value] : node->attributes)
        names.push_back(name);
    return names;
}

std::vector<std::uint8_t> TestFileSystem::readAttribute(const Path& path, const FileData&,
                                                        std::string_view name) {
    m_internals->check(TestOperation::readAttribute, path);
    std::lock_guard lock(m_internals->mutex);
    const auto* node = m_internals->find(path);
    if (!node)
        throw POSIXErrors::of<ENOENT>();
    const auto found = node->attributes.find(std::string(name));
    // A missing attribute has its own error, apart from the ENOENT of a missing item; one with an
    // empty value is found and returned empty.
    if (found == node->attributes.end())
        throw POSIXErrors::attributeNotFound();
    return found->second;
}

// Creates the attribute or replaces its whole value. Unlike writeAttributes(), it sends no event
// to watchers, so the lock can stay held to the end.
void TestFileSystem::writeAttribute(const Path& path, const FileData&, std::string_view name,
                                    std::span<const std::uint8_t> value) {
    m_internals->check(TestOperation::writeAttribute, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    std::lock_guard lock(m_internals->mutex);
    if (!m_internals->find(path))
        throw POSIXErrors::of<ENOENT>();
    m_internals->tree.modify(path, [&](TestFileNode& node) {
        node.attributes[std::string(name)] = std::vector<std::uint8_t>(value.begin(), value.end());
    });
}

void TestFileSystem::removeAttribute(const Path& path, const FileData&, std::string_view name) {
    m_internals->check(TestOperation::removeAttribute, path);
    if (!supports(FileSystemFeature::writeAccess))
        throw GenericErrors::unsupported();
    std::lock_guard lock(m_internals->mutex);
    if (!m_internals->find(path))
        throw POSIXErrors::of<ENOENT>();
    // Set inside the change function, since only there is it known whether the name was present.
    // Removing an absent attribute is an error and not a silent success.
    bool removed = false;
    m_internals->tree.modify(
        path, [&](TestFileNode& node) { removed = node.attributes.erase(std::string(name)) > 0; });
    if (!removed)
        throw POSIXErrors::attributeNotFound();
}

} // namespace tovra::test
