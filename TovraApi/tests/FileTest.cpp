/*
 * Checks how File values compare, resolve paths, follow links and move whole contents, by driving
 * them through a FileSystem and looking at what comes back. Tests outside the disk group use a
 * TestFileSystem, which counts calls, injects failures and tracks unclosed streams, so they can
 * check how a result was reached as well as the result. The canonicalize() tests come in two
 * groups: one with a local and a non-local test file system, and one that reads a real temporary
 * tree through DiskLinkFileSystem and compares each answer with realpath(3). The last group covers
 * reading and writing whole files, mainly block counts, closing, and which error wins.
 */
#include "TovraApi/Errors/GenericErrors.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/EmptyRecursiveFileIterator.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/SimpleFileIterator.h"
#include "TovraApi/FileModel/WeakFile.h"
#include "TovraApi/Util/LockedDisposableContainer.h"
#include "TovraApi/tests/support/TestFileSystem.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <variant>

namespace tovra {
namespace {

using test::TestFileSystem;
using test::TestOperation;

TEST(FileTest, EqualityIsFileSystemIdentityAndPath) {
    auto one = TestFileSystem::make();
    auto other = TestFileSystem::make();
    one->addFile("/a");

    // These two files differ only in their attached data: one comes from the file system with
    // data, the other is built by hand with null. They must still be equal and hash alike.
    const File withData = one->file("/a");
    const File withoutData(one, Path::get("/a"), nullptr);
    ASSERT_NE(withData.data(), nullptr);
    EXPECT_EQ(withData, withoutData);
    EXPECT_EQ(std::hash<File>()(withData), std::hash<File>()(withoutData));
    EXPECT_NE(withData, other->file("/a"));
    EXPECT_NE(withData, one->file("/b"));
    // By path alone "/" is a prefix of "/a", so only the differing file system can make this
    // false.
    EXPECT_FALSE(withData.hasPrefix(other->file("/")));

    // Three files go in and two stay: the pair that differs only in data collapses into one entry,
    // while the same path on the other file system keeps its own.
    const std::unordered_set<File> set{withData, withoutData, other->file("/a")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(FileTest, ParentStopsAtTheFileSystemRootAndAtSlash) {
    TestFileSystem::Options options;
    options.rootPath = Path::get("/mnt/disk");
    auto mounted = TestFileSystem::make(options);
    auto plain = TestFileSystem::make();

    struct Case {
        std::shared_ptr<TestFileSystem> fileSystem;
        const char* path;
        std::optional<std::string> parent;
        bool isRoot;
    };
    // In the last row "/" lies outside the root "/mnt/disk": it has no parent, yet it is not the
    // root of that file system. A missing parent therefore does not prove that isRoot() is true.
    const Case cases[] = {
        {plain, "/", std::nullopt, true},
        {plain, "/a", "/", false},
        {plain, "/a/b", "/a", false},
        {mounted, "/mnt/disk", std::nullopt, true},
        {mounted, "/mnt/disk/a", "/mnt/disk", false},
        {mounted, "/", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const File file = c.fileSystem->file(c.path);
        const auto parent = file.parent();
        EXPECT_EQ(parent ? std::optional(parent->path().rawValue()) : std::nullopt, c.parent) << c.path;
        if (parent) {
            // Data belongs to the file it was read for, so a file derived from another by path
            // starts with none.
            EXPECT_EQ(parent->data(), nullptr);
            EXPECT_EQ(parent->fileSystem(), c.fileSystem);
        }
        EXPECT_EQ(file.isRoot(), c.isRoot) << c.path;
    }
}

TEST(FileTest, ResolveTakesAbsoluteFormsAndCountsOtherTextFromTheFile) {
    auto fileSystem = TestFileSystem::make();
    fileSystem->addFolder("/a");
    const File a = fileSystem->file("/a");
    ASSERT_NE(a.data(), nullptr);

    // Relative text is appended to "/a" and then normalised: "b/../c" becomes "/a/b/../c" and so
    // "/a/c", and ".." climbs to "/". Absolute paths and file URLs replace the base, and the URL's
    // "%20" is decoded to a space.
    const std::pair<const char*, std::string> cases[] = {
        {"b/../c", "/a/c"},
        {"/x/y", "/x/y"},
        {"~/doc", "/a/~/doc"}, // a child named "~"
        {"file:///tmp/x%20y", "/tmp/x y"},
        {"..", "/"},
        {"./b//c/", "/a/b/c"},
    };
    for (const auto& [text, expected] : cases) {
        const File resolved = a.resolve(text);
        EXPECT_EQ(resolved.path().rawValue(), expected) << text;
        EXPECT_EQ(resolved.data(), nullptr);
        EXPECT_EQ(resolved.fileSystem(), fileSystem);
    }
    // The explicit length of 3 carries the zero byte into the view. Built from the bare literal,
    // the view would end at that byte and hold just "b", which is a valid name.
    EXPECT_THROW(a.resolve(std::string_view("b\0c", 3)), TovraError);
    // Text typed by a user does get its tilde expanded, unlike the same text in the table above.
    EXPECT_EQ(a.resolveTypedText("~/doc"), fileSystem->file(Path::userHome().resolve("doc").rawValue()));
}

// Prefixes are compared by whole path components: "/ab" starts with the characters of "/a" but
// does not lie below it. A path counts as its own prefix.
TEST(FileTest, HasPrefixTable) {
    auto fileSystem = TestFileSystem::make();
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/ab", "/a", false}, {"/a/b", "/a", true}, {"/x", "/", true},
        {"/", "/", true},     {"/a", "/a", true},   {"/a", "/a/b", false},
    };
    for (const auto& [path, prefix, expected] : cases)
        EXPECT_EQ(fileSystem->file(path).hasPrefix(fileSystem->file(prefix)), expected)
            << path << " " << prefix;
}

TEST(FileTest, WeakFileGivesTheFileSystemsOwnFileUntilItIsReleased) {
    auto fileSystem = TestFileSystem::make();
    fileSystem->addFile("/a", "x");
    // The source file has null data on purpose, so data found after toFile() cannot have been
    // carried through the weak reference.
    const WeakFile weak = File(fileSystem, Path::get("/a"), nullptr).toWeak();

    {
        // The block ends this file's life before the file system is released below, so that the
        // expiry check measures the WeakFile alone.
        const auto file = weak.toFile();
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, fileSystem->file("/a"));
        EXPECT_NE(file->data(), nullptr); // attached afresh by the file system
    }

    std::weak_ptr<FileSystem> watch = fileSystem;
    // From here the weak reference has lost its target: toFile() gives nothing instead of failing,
    // and the path stays readable because it does not depend on the file system.
    fileSystem.reset();
    ASSERT_TRUE(watch.expired()) << "a WeakFile must not keep its file system alive";
    EXPECT_FALSE(weak.toFile());
    EXPECT_EQ(weak.fileSystem(), nullptr);
    EXPECT_EQ(weak.path().rawValue(), "/a");
}

TEST(FileTest, IsOnSameVolumeNeedsOneFileSystemAndReadableDevices) {
    TestFileSystem::Options options;
    // Both file systems report the same device number, so a comparison of numbers alone would
    // wrongly put their files on one volume.
    options.deviceId = 7;
    auto one = TestFileSystem::make(options);
    auto twin = TestFileSystem::make(options);
    for (const auto& fileSystem : {one, twin}) {
        fileSystem->addFile("/a");
        fileSystem->addFile("/b");
    }
    EXPECT_TRUE(one->file("/a").isOnSameVolume(one->file("/b")));
    EXPECT_FALSE(one->file("/a").isOnSameVolume(twin->file("/a"))); // same device number, other object
    // The missing file has no device to read. That gives false and not an exception, so callers
    // need no handler for it.
    EXPECT_FALSE(one->file("/a").isOnSameVolume(one->file("/missing")));
}

// Files on a test file system that stands in for the local one, for the alias step of canonicalize().
class CanonicalizeTest : public testing::Test {
protected:
    // The local file system is shared between tests, so it is reset before each one. A leftover
    // count would break checks such as the one for zero alias calls. The other one is made anew
    // and needs no reset.
    void SetUp() override {
        local = TestFileSystem::sharedLocal();
        local->reset();
        other = TestFileSystem::make();
    }

    std::shared_ptr<TestFileSystem> local;
    std::shared_ptr<TestFileSystem> other;
};

TEST_F(CanonicalizeTest, FollowsLinksFromTheLinksFolder) {
    // From "/b/up" the text "../a/link" is counted from "/b" and gives "/a/link", whose text
    // "real" is then counted from "/a" and gives "/a/real". Counting the second text from "/b"
    // would end at "/b/real", which does not exist.
    other->addFolder("/a/real");
    other->addSymbolicLink("/a/link", "real");
    other->addSymbolicLink("/b/up", "../a/link");
    other->addSymbolicLink("/b/absolute", "/a/link");

    EXPECT_EQ(other->file("/b/up").canonicalize(), other->file("/a/real"));
    EXPECT_EQ(other->file("/b/absolute").canonicalize(), other->file("/a/real"));
    EXPECT_EQ(other->file("/b/up").canonicalize().data(), nullptr);

    // A file that is no link comes back as it is, data included.
    const File real = other->file("/a/real");
    EXPECT_EQ(real.canonicalize().data(), real.data());
}

TEST_F(CanonicalizeTest, StopsAtTheRootWithoutReadingIt) {
    TestFileSystem::Options options;
    options.rootPath = Path::get("/r");
    auto rooted = TestFileSystem::make(options);
    EXPECT_EQ(rooted->file("/r").canonicalize(), rooted->file("/r"));
    // The root is recognised before any link read. A root that is itself a link in an outer file
    // system is thus never followed out of its own.
    EXPECT_EQ(rooted->callCount(TestOperation::readSymbolicLink), 0);
    // Below the root only what lies below it is read.
    rooted->addFile("/r/a");
    EXPECT_EQ(rooted->file("/r/a").canonicalize(), rooted->file("/r/a"));
    // The single read is for "/r/a" itself; reading "/r" as well would make it 2.
    EXPECT_EQ(rooted->callCount(TestOperation::readSymbolicLink), 1);
}

TEST_F(CanonicalizeTest, SelfLinkEndsFollowingAndTheAliasStepStillRuns) {
    other->addSymbolicLink("/self", "self");
    // A link to itself is returned as the result and is not counted up to the limit, so unlike a
    // longer cycle it raises no ELOOP.
    EXPECT_EQ(other->file("/self").canonicalize(), other->file("/self"));
    EXPECT_EQ(local->callCount(TestOperation::resolveAlias), 0) << "not local: no alias step";

    // The "./" makes the text differ from the name, so the link is known as its own target only
    // after its text has been resolved to a path.
    local->addSymbolicLink("/self", "./self");
    EXPECT_EQ(local->file("/self").canonicalize(), local->file("/self"));
    EXPECT_EQ(local->callCount(TestOperation::resolveAlias, "/self"), 1);
}

TEST_F(CanonicalizeTest, LinkCycleFailsWithELOOPAfterFortyLinks) {
    other->addSymbolicLink("/x", "y");
    other->addSymbolicLink("/y", "x");
    try {
        other->file("/x").canonicalize();
        FAIL() << "a cycle must not be followed for ever";
    } catch (const TovraError& error) {
        EXPECT_EQ(error, POSIXErrors::of<ELOOP>());
    }
    // Forty links are followed, and the forty-first read finds yet another link, which is what
    // triggers the failure: 41 reads in all.
    EXPECT_EQ(other->callCount(TestOperation::readSymbolicLink), maxCanonicalizeSteps + 1);
    // The variant that does not throw falls back to the file it was called on, not to the point
    // where following stopped.
    EXPECT_EQ(other->file("/x").tryCanonicalize(), other->file("/x"));

    // A chain of exactly forty links is still followed.
    for (int i = 0; i < maxCanonicalizeSteps; ++i)
        other->addSymbolicLink("/chain" + std::to_string(i), "chain" + std::to_string(i + 1));
    other->addFile("/chain" + std::to_string(maxCanonicalizeSteps));
    EXPECT_EQ(other->file("/chain0").canonicalize(), other->file("/chain40"));
}

TEST_F(CanonicalizeTest, FollowsAliasesOnLocalFileSystemsAndFailsWithTheirFailure) {
    local->addFolder("/docs/target");
    local->addAlias("/docs/alias", "target");
    // The route mixes both kinds: the symbolic link leads to "/docs/alias", and the alias there
    // leads to "/docs/target".
    local->addSymbolicLink("/link", "docs/alias");
    EXPECT_EQ(local->file("/link").canonicalize(), local->file("/docs/target"));

    local->addAlias("/docs/dangling", "nowhere");
    // An alias whose target is missing counts as the end of the route and is returned itself. Only
    // an error from resolving it, as injected below, makes canonicalize() throw.
    EXPECT_EQ(local->file("/docs/dangling").canonicalize(), local->file("/docs/dangling"));

    local->failOn(TestOperation::resolveAlias, "/docs/alias", POSIXErrors::of<EACCES>());
    EXPECT_THROW(local->file("/link").canonicalize(), TovraError);
    // The link was already followed to "/docs/alias" when the error came, yet the result is
    // "/link": no half-way file is handed out.
    EXPECT_EQ(local->file("/link").tryCanonicalize(), local->file("/link"));

    // A missing file fails at its link read.
    EXPECT_THROW(other->file("/missing").canonicalize(), TovraError);
}

// The real disk as far as canonicalize() reads it: link texts and file types. Nothing else is offered,
// and it is not local, so there is no alias step.
class DiskLinkFileSystem final : public FileSystem {
public:
    std::shared_ptr<FileSystemProvider> provider() override { return nullptr; }
    std::string name() override { return "DiskLinks"; }
    DisposableContainer& disposable() override { return m_disposable; }
    std::optional<File> parent() override { return std::nullopt; }
    File root() override { return get(Path::root()); }
    bool isLocal() override { return false; }
    std::shared_ptr<FileSystem> underlyingFileSystem() override { return nullptr; }
    std::shared_ptr<ExtendedAttributeSupport> xattrs() override { return nullptr; }
    bool supports(FileSystemFeature) override { return false; }
    // shared_from_this() needs an object already owned by a shared_ptr, so this class must be
    // created with make_shared and not on the stack.
    File get(const Path& path) override { return File(shared_from_this(), path, nullptr); }
    std::shared_ptr<FileIterator> getChildren(const Path&, const FileData&) override {
        return SimpleFileIterator::empty();
    }
    std::shared_ptr<RecursiveFileIterator> walk(const Path&, const FileData&) override {
        return EmptyRecursiveFileIterator();
    }
    // lstat looks at the link and not at its target, so a dangling link exists. stat would report
    // it as missing.
    bool exists(const Path& path, const FileData&) override {
        struct stat status;
        return ::lstat(path.rawValue().c_str(), &status) == 0;
    }
    std::optional<std::string> readSymbolicLink(const Path& path, const FileData&) override {
        std::array<char, PATH_MAX> text;
        const auto length = ::readlink(path.rawValue().c_str(), text.data(), text.size());
        // readlink reports EINVAL for something that exists but is no link, which is the ordinary
        // end of following. Other errors, such as ENOENT or ENOTDIR, must reach the caller as
        // failures.
        if (length < 0 && errno == EINVAL)
            return std::nullopt;
        if (length < 0)
            throw TovraError::fromErrno();
        // readlink writes no terminating zero, so the string has to be built from the returned
        // length.
        return std::string(text.data(), static_cast<std::size_t>(length));
    }
    FileInfo readInfo(const Path& path, const FileData&, FileInfoFields) override {
        struct stat status;
        if (::lstat(path.rawValue().c_str(), &status) != 0)
            throw TovraError::fromErrno();
        FileInfo info(get(path));
        info.mode = static_cast<std::uint16_t>(status.st_mode);
        // The mode is the one value filled in, and it is marked as present so that a reader of the
        // info can tell it from the fields left unset.
        info.fields.insert(FileInfoFields::mode);
        return info;
    }
    void makeFolder(const Path&, const FileData&, std::uint16_t) override { unsupported(); }
    void makeSymbolicLink(const Path&, const FileData&, std::string_view, std::uint16_t) override {
        unsupported();
    }
    void moveToTrash(const Path&, const FileData&) override { unsupported(); }
    void delete_(const Path&, const FileData&) override { unsupported(); }
    void rename(const Path&, const FileData&, const Path&) override { unsupported(); }
    std::unique_ptr<FileInputStream> openInputStream(const Path&, const FileData&) override { unsupported(); }
    std::unique_ptr<FileOutputStream> openOutputStream(const Path&, const FileData&, FileOutputStreamFlags,
                                                       std::uint16_t) override {
        unsupported();
    }
    void writeAttributes(const Path&, const FileData&, const std::vector<FileAttribute>&) override {
        unsupported();
    }
    std::shared_ptr<FileWatcher> watch(const Path&, FileWatchMode, FileWatchHandler) override {
        unsupported();
    }
    void flush(bool) override {}

private:
    // The noreturn mark lets methods with a result, such as openInputStream(), consist of this
    // call alone without a return statement.
    [[noreturn]] static void unsupported() { throw GenericErrors::unsupported(); }

    LockedDisposableContainer m_disposable;
};

// canonicalize() must reach the file the kernel reaches: compared with realpath(3) on a real tree.
class CanonicalizeOnDiskTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tovra-canonicalize-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The folder for temporary files may itself be reached through a link. Following that
        // would use up one of the forty steps and shift the limit that the chain39 and chain40
        // rows measure.
        char* real = ::realpath(pattern, nullptr);
        ASSERT_NE(real, nullptr);
        base = real;
        // realpath allocates the result when its second argument is null, so it is copied into
        // base first and then released with free().
        std::free(real);
    }
    // remove_all deletes links without following them, so the ones that lead out of the tree, such
    // as "toroot", leave their targets untouched.
    void TearDown() override { std::filesystem::remove_all(base); }

    void folder(const std::string& path) { std::filesystem::create_directories(base + "/" + path); }
    void file(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(base + "/" + path).parent_path());
        EXPECT_TRUE(std::ofstream(base + "/" + path)) << path;
    }
    // The text is stored exactly as given and its target need not exist, but the folder that holds
    // the link must, so folder() or file() has to come first.
    void link(const std::string& path, const std::string& text) {
        ASSERT_EQ(::symlink(text.c_str(), (base + "/" + path).c_str()), 0) << path;
    }

    // The path reached, or the error number.
    using Outcome = std::variant<std::string, int>;

    // errno is read straight after the failed call, before another library call could change it.
    static Outcome realpathOf(const std::string& path) {
        errno = 0;
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return errno;
        Outcome outcome = std::string(resolved);
        std::free(resolved);
        return outcome;
    }

    // The error code is turned into a plain number so that a failure here can be compared with the
    // errno from realpathOf().
    Outcome canonicalizeOf(const std::string& path) {
        try {
            return fileSystem->get(Path::get(path)).canonicalize().path().rawValue();
        } catch (const TovraError& error) {
            return static_cast<int>(error.code());
        }
    }

    std::string base;
    std::shared_ptr<DiskLinkFileSystem> fileSystem = std::make_shared<DiskLinkFileSystem>();
};

// Paths and errors share one text form, which keeps failure messages readable. The two cannot be
// confused, since a resolved path starts with "/".
std::string describe(const std::variant<std::string, int>& outcome) {
    if (const auto* path = std::get_if<std::string>(&outcome))
        return *path;
    return "errno " + std::to_string(std::get<int>(outcome));
}

TEST_F(CanonicalizeOnDiskTest, AgreesWithRealpath) {
    // This makes a folder literally named "~". The links "tilde" and "tildex" must end inside it;
    // expanding the tilde would lead to the home folder instead.
    file("~/x");
    folder("file:/etc");
    file("d/y");
    file("elsewhere/y");
    folder("elsewhere/inner");
    // Both "d/y" and "elsewhere/y" exist, so a mistake shows as a wrong path. For "d/dirlink/up"
    // the text "../y" counts from the real folder "elsewhere/inner" and gives "elsewhere/y";
    // counted from the path as written it would give "d/y".
    link("d/dirlink", "../elsewhere/inner");
    link("elsewhere/inner/up", "../y");
    link("tilde", "~");
    link("tildex", "~/x");
    link("tildeuser", "~root");
    link("url", "file:///etc");
    link("abs", base + "/elsewhere/inner/up");
    link("l1", "l2");
    link("l2", "d/dirlink");
    link("dangling", "missing");
    // 64 steps up are more than the tree is deep. The parent of "/" is "/" again, so the surplus
    // steps stay there and the link ends at the root.
    link("toroot", [] {
        std::string up;
        for (int i = 0; i < 64; ++i)
            up += "../";
        return up;
    }());
    // Cancelling "y/.." as text would give the folder "d", but the kernel must enter "y" first and
    // fails because it is a file.
    link("throughfile", "d/y/..");
    // A trailing slash demands a folder, so it makes this link to a file fail, while "slashfolder"
    // below with its doubled and trailing slashes resolves normally.
    link("slashfile", "d/y/");
    link("slashfolder", "elsewhere//inner/");
    link("dotted", "./d/./y");
    link("cycle1", "cycle2");
    link("cycle2", "cycle1");
    // From chain39 the file is 40 links away, from chain40 41: one past the limit.
    link("chain0", "elsewhere/y");
    for (int i = 1; i <= 40; ++i)
        link("chain" + std::to_string(i), "chain" + std::to_string(i - 1));

    const char* rows[] = {
        "tilde",          "tildex",       "tilde/x",     "tildeuser", "url",
        "url/etc",        "d/dirlink/up", "abs",         "l1",        "l1/up",
        "dangling",       "toroot",       "throughfile", "slashfile", "slashfolder",
        "slashfolder/up", "dotted",       "d/y/x",       "cycle1",    "chain39",
        "chain40",        "~/x",          "missing",     "d",
    };
    for (const std::string row : rows) {
        const std::string path = base + "/" + row;
        const auto expected = realpathOf(path);
        EXPECT_EQ(describe(canonicalizeOf(path)), describe(expected)) << row;
    }
}

class FileContentTest : public testing::Test {
protected:
    std::shared_ptr<TestFileSystem> fileSystem = TestFileSystem::make();
};

TEST_F(FileContentTest, ReadDataReadsInBlocksOf4096UntilAReadGivesNothing) {
    // At 5000 bytes the content needs a second, partly filled block. Multiplying by 7 runs through
    // all 256 byte values, zero included, since 7 and 256 share no factor.
    std::string content(5000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    fileSystem->addFile("/big", content);
    fileSystem->addFile("/empty");

    const auto data = fileSystem->file("/big").readData();
    EXPECT_EQ(std::string(data.begin(), data.end()), content);
    EXPECT_EQ(fileSystem->callCount(TestOperation::read, "/big"), 3); // 4096, 904, 0
    EXPECT_TRUE(fileSystem->file("/empty").readData().empty());
    EXPECT_EQ(fileSystem->callCount(TestOperation::read, "/empty"), 1);
    EXPECT_EQ(fileSystem->callCount(TestOperation::closeInputStream), 2);
    EXPECT_EQ(fileSystem->unclosedStreamCount(), 0);
}

TEST_F(FileContentTest, ReadDataTakesShortReadsAndClosesAfterAFailedRead) {
    TestFileSystem::Options options;
    options.readChunkSize = 1000;
    auto shortReads = TestFileSystem::make(options);
    shortReads->addFile("/f", std::string(4500, 'x'));
    EXPECT_EQ(shortReads->file("/f").readData().size(), 4500u);
    // Four reads of 1000, one of 500 and one of 0 make 6. A read shorter than the block is not
    // taken as the end; only an empty one is.
    EXPECT_EQ(shortReads->callCount(TestOperation::read), 6);

    shortReads->failOn(TestOperation::read, Path::get("/f"), POSIXErrors::of<EIO>(),
                       {.after = 2, .times = -1});
    try {
        shortReads->file("/f").readData();
        FAIL();
    } catch (const TovraError& error) {
        EXPECT_EQ(error, POSIXErrors::of<EIO>());
    }
    EXPECT_EQ(shortReads->unclosedStreamCount(), 0);
    // One close belongs to the complete read above and one to the failed read, so the error path
    // closes its stream too, and just once.
    EXPECT_EQ(shortReads->callCount(TestOperation::closeInputStream), 2);
}

TEST_F(FileContentTest, ReadTextDecodesUtf8AndRefusesOtherBytes) {
    fileSystem->addFile("/good", "gr\xc3\xbc\xc3\x9f");
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8. They must cause EINVAL and not be
    // replaced or dropped silently.
    fileSystem->addFile("/bad", "ab\xff\xfe");
    EXPECT_EQ(fileSystem->file("/good").readText(), "gr\xc3\xbc\xc3\x9f");
    try {
        fileSystem->file("/bad").readText();
        FAIL();
    } catch (const TovraError& error) {
        EXPECT_EQ(error, POSIXErrors::of<EINVAL>());
    }
    EXPECT_EQ(fileSystem->unclosedStreamCount(), 0);
    EXPECT_THROW(fileSystem->file("/missing").readText(), TovraError);
}

TEST_F(FileContentTest, WriteDataReportsTheCloseErrorOverTheWriteError) {
    fileSystem->addFolder("/d");
    const auto flags = FileOutputStreamFlags::create;
    struct Case {
        bool writeFails;
        bool closeFails;
        std::optional<TovraError> expected;
    };
    // The last row decides the order: with both failing, the close error EIO replaces the write
    // error ENOSPC. A write error alone still gets through, and so does a close error alone.
    const Case cases[] = {
        {false, false, std::nullopt},
        {true, false, POSIXErrors::of<ENOSPC>()},
        {false, true, POSIXErrors::of<EIO>()},
        {true, true, POSIXErrors::of<EIO>()},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A fresh path for each case keeps the per-path close count at 1 without resetting the
        // counters between cases.
        const std::string path = "/d/f" + std::to_string(index++);
        fileSystem->clearFailures();
        if (c.writeFails)
            fileSystem->failOn(TestOperation::write, path, POSIXErrors::of<ENOSPC>());
        if (c.closeFails)
            fileSystem->failOn(TestOperation::closeOutputStream, path, POSIXErrors::of<EIO>());
        std::optional<TovraError> thrown;
        try {
            fileSystem->file(path).writeText("hello", flags, 0640);
        } catch (const TovraError& error) {
            thrown = error;
        }
        EXPECT_EQ(thrown, c.expected) << path;
        EXPECT_EQ(fileSystem->callCount(TestOperation::closeOutputStream, path), 1) << path;
    }
    EXPECT_EQ(fileSystem->content("/d/f0"), "hello");
    EXPECT_EQ(fileSystem->node("/d/f0")->permissions, 0640);
    EXPECT_EQ(fileSystem->unclosedStreamCount(), 0);
}

TEST_F(FileContentTest, WriteDataOfNothingWritesAnEmptyBufferAndOpenFailuresCloseNothing) {
    // Even an empty buffer causes one write call, so a writer that skipped the call for no data
    // would fail the count below.
    fileSystem->file("/empty").writeData({}, FileOutputStreamFlags::create, 0644);
    EXPECT_EQ(fileSystem->content("/empty"), "");
    EXPECT_EQ(fileSystem->callCount(TestOperation::write, "/empty"), 1);

    // The two opens fail for opposite reasons: exclusive creation meets a file that already
    // exists, and writing without the create flag meets one that does not.
    const auto exclusive = FileOutputStreamFlags::create | FileOutputStreamFlags::exclusive;
    EXPECT_THROW(fileSystem->file("/empty").writeText("x", exclusive, 0644), TovraError);
    EXPECT_THROW(fileSystem->file("/new").writeText("x", FileOutputStreamFlags{}, 0644), TovraError);
    // The one close belongs to the successful empty write. A failed open yields no stream, so
    // there is nothing to close.
    EXPECT_EQ(fileSystem->callCount(TestOperation::closeOutputStream), 1);
    EXPECT_FALSE(fileSystem->has("/new"));
}

} // namespace
} // namespace tovra
