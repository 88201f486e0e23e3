/*
 * Drives the local file system implementation against a real temporary folder and compares its
 * answers with what lstat, stat, statvfs and plain file reads say about the same paths. Each
 * fixture test has its own TempFolder and its own LocalFileSystemImpl; a test sets the disk up
 * first, acts through File, and then looks at the result. Expected failures are written as errno
 * values, which errorOf takes from the thrown error, so success and failure fit into the same
 * tables. The flags of a volume are tested as a plain calculation without a disk, and the watch
 * test has to run the main queue to receive its events.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/tests/OrdinaryUser.h"
#include "Platform/tests/WaitLimit.h"
#include "TempFolder.h"
#include "Tovra/FileSystems/LocalFileSystemImpl.h"
#include "Tovra/FileSystems/LocalFileSystemProvider.h"
#include "Tovra/FileSystems/LocalStatMetadata.h"
#include "Tovra/FileSystems/LocalStorageDevice.h"
#include "Tovra/FileSystems/StoredFilePointer.h"
#include "Tovra/Shell/ExtensionList.h"
#include "TovraApi/Errors/POSIXErrors.h"
#include "TovraApi/FileModel/FileAttribute.h"
#include "TovraApi/FileModel/FileInputStream.h"
#include "TovraApi/FileModel/FileOutputStream.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tovra {
namespace {

using test::readFile;
using test::TempFolder;

// The errno of what block throws; 0 when it succeeds.
int errorOf(const std::function<void()>& block) {
    const auto error = attempt(block);
    if (!error)
        return 0;
    // The kind is checked as well as the code, since a number equal to the expected errno means
    // nothing when the error is of another kind.
    EXPECT_EQ(error->kind(), "posix") << error->localizedDescription();
    return static_cast<int>(error->code());
}

std::string readAll(const File& file) {
    // The string is built from the byte range, so a zero byte or bytes that are not UTF-8 survive
    // for the comparison.
    const auto data = file.readData();
    return std::string(data.begin(), data.end());
}

struct LocalFileSystemTest : testing::Test {
    // Must stay ahead of fs: members are initialized in order and the initializer of fs uses tmp.
    // They are destroyed in reverse, so the fixture lets go of the file system before the folder.
    TempFolder tmp;
    std::shared_ptr<LocalFileSystemImpl> fs =
        std::make_shared<LocalFileSystemImpl>(Path::get(tmp / "caches"), LocalFileSystemImpl::Options{});

    // An empty name stands for the temporary folder itself; the device and watch tests use it that
    // way.
    Path at(const std::string& name) const { return Path::get(tmp / name); }
    File file(const std::string& name) const { return fs->get(at(name)); }
    // The target is stored as text and need not exist, so dangling links can be made; a relative
    // one is resolved from the temporary folder. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), (tmp / name).c_str()), 0);
    }
    void folder(const std::string& name) const { ASSERT_EQ(::mkdir((tmp / name).c_str(), 0755), 0); }
    // Uses lstat, so a dangling link counts as there, while File::exists follows the link and says
    // no.
    bool isThere(const std::string& name) const {
        struct stat record {};
        return ::lstat((tmp / name).c_str(), &record) == 0;
    }
};

TEST_F(LocalFileSystemTest, ConstantMembers) {
    EXPECT_EQ(fs->name(), "Local");
    EXPECT_EQ(fs->provider()->id(), "core.local");
    EXPECT_FALSE(fs->parent());
    EXPECT_EQ(fs->root(), fs->get(Path::root()));
    EXPECT_EQ(fs->root().data(), nullptr);
    EXPECT_TRUE(fs->isLocal());
    EXPECT_FALSE(fs->isVirtual());
    EXPECT_NE(fs->xattrs(), nullptr);
    EXPECT_TRUE(fs->supports(FileSystemFeature::writeAccess));
    EXPECT_TRUE(fs->supports(FileSystemFeature::moveToTrash));
    EXPECT_FALSE(fs->supports(FileSystemFeature::dateAdded));
    EXPECT_EQ(fs->get(at("missing")).fileSystem(), fs); // no disk access, nothing checked
    EXPECT_FALSE(fs->resolveAlias(at("missing"), nullptr));
    fs->flush(true);
}

// Every operation that changes or reads the disk, with its main success and its failures.
TEST_F(LocalFileSystemTest, OperationsOnTheDisk) {
    tmp.write("file", "content");
    tmp.write("full/inner", "x");
    folder("empty");
    link("file", "link");
    link("missing", "dangling");
    link("target///", "slashes");
    link("/", "toRoot");

    // The rows run in order on one folder, and later ones use up what earlier ones need: "link" is
    // read before it is deleted, and "empty" must still exist when makeFolder expects EEXIST. A
    // new row belongs before the deletion of whatever it uses.
    struct Case {
        const char* what;
        std::function<void()> action;
        int error;
        std::function<bool()> check = [] { return true; };
    } const cases[] = {
        {"exists: file", [&] { EXPECT_TRUE(file("file").exists()); }, 0},
        {"exists: folder", [&] { EXPECT_TRUE(file("empty").exists()); }, 0},
        {"exists: link to a file", [&] { EXPECT_TRUE(file("link").exists()); }, 0},
        {"exists: dangling link", [&] { EXPECT_FALSE(file("dangling").exists()); }, 0},
        {"exists: nothing", [&] { EXPECT_FALSE(file("nothing").exists()); }, 0},

        {"readSymbolicLink: link", [&] { EXPECT_EQ(file("link").readSymbolicLink(), "file"); }, 0},
        {"readSymbolicLink: trailing slashes go",
         [&] { EXPECT_EQ(file("slashes").readSymbolicLink(), "target"); }, 0},
        {"readSymbolicLink: a link to / keeps it", [&] { EXPECT_EQ(file("toRoot").readSymbolicLink(), "/"); },
         0},
        {"readSymbolicLink: no link", [&] { EXPECT_EQ(file("file").readSymbolicLink(), std::nullopt); }, 0},
        {"readSymbolicLink: nothing", [&] { file("nothing").readSymbolicLink(); }, ENOENT},

        {"makeFolder", [&] { file("made").makeFolder(0700); }, 0,
         [&] {
             // The mode 0700 compares exactly under the usual umasks, since those clear only group
             // and other bits: 0700 & ~022 is still 0700.
             struct stat record {};
             return ::stat((tmp / "made").c_str(), &record) == 0 && S_ISDIR(record.st_mode) &&
                    (record.st_mode & 0777) == 0700;
         }},
        {"makeFolder: exists", [&] { file("empty").makeFolder(0755); }, EEXIST},
        {"makeFolder: no parent", [&] { file("no/sub").makeFolder(0755); }, ENOENT},

        {"makeSymbolicLink: mode unused", [&] { file("newLink").makeSymbolicLink("some/where", 0); }, 0,
         [&] { return file("newLink").readSymbolicLink() == "some/where"; }},
        {"makeSymbolicLink: exists", [&] { file("file").makeSymbolicLink("x", 0777); }, EEXIST},

        {"delete: link, not its target", [&] { file("link").delete_(); }, 0,
         [&] { return !isThere("link") && isThere("file"); }},
        {"delete: empty folder", [&] { file("empty").delete_(); }, 0, [&] { return !isThere("empty"); }},
        {"delete: full folder", [&] { file("full").delete_(); }, ENOTEMPTY},
        {"delete: nothing", [&] { file("nothing").delete_(); }, ENOENT},

        {"openInputStream", [&] { EXPECT_EQ(readAll(file("file")), "content"); }, 0},
        {"openInputStream: nothing", [&] { file("nothing").openInputStream(); }, ENOENT},
        {"openOutputStream: no folder",
         [&] { file("no/file").openOutputStream(FileOutputStreamFlags::create, 0644); }, ENOENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.action), c.error) << c.what;
        // Runs after the action for failing rows too; a row without its own check gets the
        // default, which is true.
        EXPECT_TRUE(c.check()) << c.what;
    }
}

// The four refused renames come first, while dir/sub is still in its place; the sixth row moves it
// away. That row also guards against comparing paths as text: "dir/subX" begins with "dir/sub" but
// is not inside it, so the rename has to succeed.
TEST_F(LocalFileSystemTest, RenameRefusesSelfRootAndAncestorsWithoutTouchingTheDisk) {
    tmp.write("dir/sub/file", "x");
    tmp.write("dir/old", "old");
    tmp.write("dir/replaced", "replaced");
    struct Case {
        const char* what;
        std::string source;
        Path target;
        int error;
    } const cases[] = {
        {"onto itself", "dir/sub", at("dir/sub"), EINVAL},
        {"onto /", "dir/sub", Path::root(), EINVAL},
        {"onto its folder", "dir/sub/file", at("dir/sub"), EINVAL},
        {"onto a folder further up", "dir/sub/file", at("dir"), EINVAL},
        {"nothing there", "dir/nothing", at("dir/other"), ENOENT},
        {"a sibling whose name begins with the folder's", "dir/sub", at("dir/subX"), 0},
        {"over an existing file", "dir/old", at("dir/replaced"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { file(c.source).rename(c.target); }), c.error) << c.what;
    // Finding the inner file under the new name also shows that the refused renames before it did
    // not lose or overwrite it.
    EXPECT_EQ(readFile(tmp / "dir/subX/file"), "x");
    EXPECT_EQ(readFile(tmp / "dir/replaced"), "old");
    EXPECT_FALSE(isThere("dir/old"));
}

// Covers each combination of create and exclusive, once with and once without an existing file.
// Exclusive matters only together with create: alone it gives the same results as no flags.
TEST_F(LocalFileSystemTest, OutputStreamCreateAndExclusiveMatrix) {
    using F = FileOutputStreamFlags;
    struct Case {
        F flags;
        bool exists;
        int error; // what opening gives
    } const cases[] = {
        {F(), true, 0},
        {F(), false, ENOENT},
        {F::exclusive, true, 0},
        {F::exclusive, false, ENOENT},
        {F::create, true, 0},
        {F::create, false, 0},
        {F::create | F::exclusive, true, EEXIST},
        {F::create | F::exclusive, false, 0},
    };
    // The umask can be read only by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file made by another thread in between would be created without a
    // mask.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    int n = 0;
    for (const auto& c : cases) {
        // A fresh name for each row, out0 to out7, keeps a file made by one row from changing what
        // the next one finds.
        const std::string name = "out" + std::to_string(n++);
        if (c.exists)
            tmp.write(name, "old content");
        const int error = errorOf([&] {
            const std::string text = "new";
            file(name).writeData(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 c.flags, 0640);
        });
        EXPECT_EQ(error, c.error) << name << " flags " << c.flags.rawValue();
        if (error == 0) {
            EXPECT_EQ(readFile(tmp / name), "new") << name; // truncated, then written
            struct stat record {};
            ASSERT_EQ(::stat((tmp / name).c_str(), &record), 0);
            // The mode counts only for a file that opening creates, less the umask: 0640 under 077
            // becomes 0600. A file that was there keeps its own mode, so nothing is compared for
            // it.
            if (!c.exists) {
                EXPECT_EQ(record.st_mode & 0777, 0640 & ~umask) << name;
            }
        } else if (c.exists) {
            // Reached only by create with exclusive on an existing file, out6: the refusal must
            // come before anything is truncated.
            EXPECT_EQ(readFile(tmp / name), "old content") << name;
        }
    }
}

TEST_F(LocalFileSystemTest, ReadInfoFillsTheGroupsAskedFor) {
    tmp.write("file.txt", "12345");
    tmp.write(".hidden", "");
    folder("folder");
    link("file.txt", "link");
    ASSERT_EQ(::chmod((tmp / "file.txt").c_str(), 0755), 0);
    // Set explicitly because the mode given to mkdir is reduced by the umask, and the executable
    // checks below depend on these bits.
    ASSERT_EQ(::chmod((tmp / "folder").c_str(), 0755), 0);

    // The size of a folder is not loaded; every other stat group is, whichever was asked for.
    const FileInfo folderInfo = file("folder").readInfo(FileInfoFields::size);
    EXPECT_TRUE(folderInfo.contains(FileInfoFields::node | FileInfoFields::mode | FileInfoFields::owner |
                                    FileInfoFields::dateModified));
    EXPECT_FALSE(folderInfo.contains(FileInfoFields::size));
    EXPECT_TRUE(folderInfo.isFolder());

    const FileInfo fileInfo = file("file.txt").readInfo(FileInfoFields::stat);
    struct stat record {};
    ASSERT_EQ(::lstat((tmp / "file.txt").c_str(), &record), 0);
    EXPECT_EQ(fileInfo.size, 5);
    EXPECT_EQ(fileInfo.inodeId, record.st_ino);
    EXPECT_EQ(fileInfo.ownerId, record.st_uid);
    // Compared with the seconds alone, so the date is expected without the nanoseconds of the
    // record.
    EXPECT_EQ(fileInfo.dateModified, record.st_mtim.tv_sec);
    EXPECT_EQ(fileInfo.hardLinkCount, 1);
    // The attribute groups are separate from the stat groups and are not reported unless asked
    // for.
    EXPECT_FALSE(fileInfo.contains(FileInfoFields::hiddenAttribute));

    EXPECT_TRUE(file("link").readInfo(FileInfoFields::mode).isSymbolicLink()); // the link itself

    // Hidden and executable; the attribute groups come together, and no date added, which Linux does not
    // keep, even when it is asked for.
    struct Case {
        const char* name;
        bool hidden;
        bool executable;
    } const cases[] = {{"file.txt", false, true}, {".hidden", true, false}, {"folder", false, false}};
    for (const auto& c : cases) {
        const FileInfo info =
            file(c.name).readInfo(FileInfoFields::hiddenAttribute | FileInfoFields::dateAdded);
        EXPECT_TRUE(info.contains(FileInfoFields::hiddenAttribute | FileInfoFields::darwinAttributes))
            << c.name;
        EXPECT_FALSE(info.contains(FileInfoFields::dateAdded)) << c.name;
        // The reverse also holds: asking for attributes does not mark the stat groups as loaded.
        EXPECT_FALSE(info.contains(FileInfoFields::node)) << c.name;
        EXPECT_EQ(info.isHidden(), c.hidden) << c.name;
        // The folder has mode 0755 as the text file does, yet must not count as executable: on a
        // folder the x bits mean permission to enter it.
        EXPECT_EQ(info.isExecutable(), c.executable) << c.name;
        EXPECT_FALSE(info.isPackage() || info.isApplication() || info.isAlias()) << c.name;
    }
}

// For a missing path the stat and attribute groups are left out without an error, so a caller has
// to look at fields to notice. Only the device query throws.
TEST_F(LocalFileSystemTest, ReadInfoOfAMissingPathFailsOnlyForTheDevice) {
    const FileInfo info = file("missing").readInfo(FileInfoFields::stat | FileInfoFields::hiddenAttribute |
                                                   FileInfoFields::darwinAttributes);
    EXPECT_TRUE(info.fields.isEmpty());
    EXPECT_EQ(errorOf([&] { file("missing").readInfo(FileInfoFields::deviceInfo); }), ENOENT);
}

TEST_F(LocalFileSystemTest, AnAttachedStatRecordReplacesTheDiskRead) {
    tmp.write("file", "12");
    // The made-up values differ from the disk on purpose: the file holds 2 bytes and the record
    // says 12345, so a size of 2 would show that the disk was read after all.
    struct stat made {};
    made.st_mode = S_IFREG | 0600;
    made.st_size = 12345;
    made.st_ino = 77;
    made.st_mtim.tv_sec = 1000;
    const File withRecord(fs, at("file"),
                          std::make_shared<LocalStatMetadata>(LocalStatMetadata::fromStat(made)));
    const FileInfo info = withRecord.readInfo(FileInfoFields::stat);
    EXPECT_EQ(info.size, 12345);
    EXPECT_EQ(info.inodeId, 77u);
    EXPECT_EQ(info.dateModified, 1000);
    EXPECT_FALSE(info.contains(FileInfoFields::dateCreated)); // stat(2) records have no birth time
    // The file inside the result must carry the very same record object, not a new one.
    EXPECT_EQ(info.file.data(), withRecord.data());
}

TEST_F(LocalFileSystemTest, IconsNameTheContentType) {
    // Both files are empty, so the expected icons can come only from the names. The link, in
    // contrast to the mode query above, takes the icon of the folder it points to.
    tmp.write("notes.txt", "");
    tmp.write("picture.png", "");
    folder("photos");
    link("photos", "linkToFolder");
    struct Case {
        const char* name;
        const char* icon;
    } const cases[] = {
        {"notes.txt", "text-x-generic"},
        {"picture.png", "image-x-generic"},
        {"photos", "folder"},
        {"linkToFolder", "folder"},
    };
    for (const auto& c : cases) {
        const FileInfo info = file(c.name).readInfo(FileInfoFields::icon);
        EXPECT_TRUE(info.contains(FileInfoFields::icon)) << c.name;
        ASSERT_TRUE(info.icon) << c.name;
        EXPECT_EQ(info.icon->value, c.icon) << c.name;
    }
}

TEST_F(LocalFileSystemTest, DeviceInfoOfTheRootAndOfAFolder) {
    const FileInfo root = fs->root().readInfo(FileInfoFields::deviceInfo);
    ASSERT_TRUE(root.deviceInfo);
    EXPECT_EQ(root.deviceInfo->mountPath(), "/");
    EXPECT_FALSE(root.deviceInfo->typeName().empty());
    EXPECT_TRUE(root.deviceInfo->flags().contains(StorageDeviceFlags::root));
    EXPECT_GT(root.deviceInfo->totalBlockCount(), 0u);
    EXPECT_GT(root.deviceInfo->blockSize(), 0u);

    const FileInfo here = fs->get(at("")).readInfo(FileInfoFields::deviceInfo);
    ASSERT_TRUE(here.deviceInfo);
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(tmp.path().c_str(), &volume), 0);
    // The total is compared because it stays put between the two calls; free space could change
    // under other programs.
    EXPECT_EQ(here.deviceInfo->totalBlockCount(), volume.f_blocks);
    EXPECT_EQ(here.deviceInfo->flags().contains(StorageDeviceFlags::readOnly),
              (volume.f_flag & ST_RDONLY) != 0);
    // Holds only when the temporary folder lies on a local volume; a run with it on a network
    // share would fail here.
    EXPECT_TRUE(here.deviceInfo->flags().contains(StorageDeviceFlags::local));
}

// The flags are worked out from the four arguments alone, so volumes can be described that this
// machine does not have. Root follows from the path "/", removable from canEject, and local is
// withheld from the network types nfs4, cifs and fuse.sshfs. ST_NODEV has no counterpart: the
// tmpfs row expects local and nothing else.
TEST(LocalStorageDeviceTest, FlagsOfAVolume) {
    using D = StorageDeviceFlags;
    struct Case {
        unsigned long mountFlags;
        const char* mountPath;
        const char* type;
        bool canEject;
        StorageDeviceFlags expected;
    } const cases[] = {
        {0, "/", "ext4", false, D::root | D::local},
        {ST_RDONLY | ST_NOEXEC | ST_NOSUID, "/media/cd", "iso9660", true,
         D::readOnly | D::noExec | D::noSetUid | D::local | D::removable},
        {ST_SYNCHRONOUS | ST_NOATIME, "/mnt/a", "vfat", false,
         D::synchnonous | D::noAccessTimeUpdate | D::local},
        {0, "/mnt/share", "nfs4", false, D()},
        {0, "/mnt/smb", "cifs", false, D()},
        {0, "/home/me/remote", "fuse.sshfs", false, D()},
        {ST_NODEV, "/dev/shm", "tmpfs", false, D::local},
    };
    // Comparing raw values makes an unexpected extra flag fail as well as a missing one.
    for (const auto& c : cases)
        EXPECT_EQ(LocalStorageDevice::flags(c.mountFlags, c.mountPath, c.type, c.canEject).rawValue(),
                  c.expected.rawValue())
            << c.mountPath << " " << c.type;
}

TEST_F(LocalFileSystemTest, WriteAttributesAppliesTheLastValueOfEachKind) {
    tmp.write("file", "x");
    tmp.write("target", "x");
    link("target", "link");
    // Differs from the 0777 written through the link below, so a change that reached the target
    // would be seen.
    ASSERT_EQ(::chmod((tmp / "target").c_str(), 0600), 0);
    // Of the two modification dates the later entry, 2000, wins. The created and added dates must
    // be accepted without an error. For access, 04751 & 0777 leaves 0751, which drops the
    // set-user-ID bit.
    file("file").writeAttributes({FileAttribute::dateModified(1000), FileAttribute::dateModified(2000),
                                  FileAttribute::access(04751), FileAttribute::dateCreated(5),
                                  FileAttribute::dateAdded(6)});
    struct stat record {};
    ASSERT_EQ(::stat((tmp / "file").c_str(), &record), 0);
    EXPECT_EQ(record.st_mtim.tv_sec, 2000);
    EXPECT_EQ(record.st_mode & 07777, 0751u); // limited to the permission bits

    // On a link: its own date, and no change to the target's permissions.
    file("link").writeAttributes({FileAttribute::access(0777), FileAttribute::dateModified(3000)});
    // lstat reads the date of the link itself; the stat after it follows the link to check the
    // target.
    ASSERT_EQ(::lstat((tmp / "link").c_str(), &record), 0);
    EXPECT_EQ(record.st_mtim.tv_sec, 3000);
    ASSERT_EQ(::stat((tmp / "target").c_str(), &record), 0);
    EXPECT_EQ(record.st_mode & 0777, 0600u);
    EXPECT_NE(record.st_mtim.tv_sec, 3000);

    // Owner and group to what they are: allowed for anyone.
    file("file").writeAttributes({FileAttribute::ownerId(::getuid()), FileAttribute::groupId(::getgid())});
    // An empty list is valid and must not throw.
    file("file").writeAttributes({});
}

TEST_F(LocalFileSystemTest, WriteAttributesReportsWhatItCouldNotChangeAsOrdinaryUser) {
    // Date and permissions are tried one at a time, so each must report the missing file by
    // itself. These checks stand before the skip and therefore run for root too.
    EXPECT_EQ(errorOf([&] { file("missing").writeAttributes({FileAttribute::dateModified(1)}); }), ENOENT);
    EXPECT_EQ(errorOf([&] { file("missing").writeAttributes({FileAttribute::access(0644)}); }), ENOENT);
    TOVRA_SKIP_AS_ROOT(); // root may give files away
    // Every change is tried; the first failure is reported after them.
    tmp.write("file", "x");
    EXPECT_EQ(
        errorOf([&] {
            // The change that fails comes first: if writing stopped at the first error, the date
            // would never become 4000.
            file("file").writeAttributes({FileAttribute::ownerId(0), FileAttribute::dateModified(4000)});
        }),
        EPERM);
    struct stat record {};
    ASSERT_EQ(::stat((tmp / "file").c_str(), &record), 0);
    EXPECT_EQ(record.st_mtim.tv_sec, 4000);
}

// A name that is not UTF-8 is a name like any other.
TEST_F(LocalFileSystemTest, NamesThatAreNotUtf8AreKeptByteForByte) {
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so any conversion on the way would
    // alter or reject the name.
    const std::string name = "\xff\xfe";
    folder("dir");
    tmp.write("dir/" + name, "bytes");

    const auto listed = file("dir").getChildren()->toArray(0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path().name(), name);

    bool walked = false;
    // The kind is tested first, so only entries for files are asked for their file and its name.
    for (const auto& entry : file("dir").walk()->toArray())
        walked = walked || (entry.kind() == RecursiveFileIteratorEntry::Kind::file &&
                            entry.file()->path().name() == name);
    EXPECT_TRUE(walked);

    EXPECT_EQ(readAll(listed[0]), "bytes");
    const auto provider = fs->provider();
    const auto stored = provider->serialize(listed[0]);
    ASSERT_TRUE(stored);
    // The stored form is the bytes of the absolute path and nothing more, which is how the odd
    // name passes through unchanged.
    EXPECT_EQ(std::string(stored->begin(), stored->end()), tmp / ("dir/" + name));
    // Stored and found again through the registered providers, as a pane's location is.
    const StoredFilePointer pointer(
        provider->id(), *stored, listed[0].path(),
        std::make_shared<ExtensionList>(std::vector<std::shared_ptr<Extension>>{provider}));
    EXPECT_TRUE(pointer.isLocal());
    const auto restored = pointer.deserialize();
    ASSERT_TRUE(restored);
    // The restored file equals the listed one although it comes back with no data attached.
    EXPECT_EQ(*restored, listed[0]);
    EXPECT_EQ(restored->data(), nullptr);

    // A hex escape in a literal runs on through all following hex digits; the hyphen ends it here,
    // where a letter such as "a" would be swallowed.
    const Path renamed = at("dir/\xfe\xff-renamed");
    listed[0].rename(renamed);
    EXPECT_EQ(readFile(tmp / "dir/\xfe\xff-renamed"), "bytes");
    fs->get(renamed).delete_();
    EXPECT_TRUE(file("dir").getChildren()->toArray(0).empty());
}

TEST_F(LocalFileSystemTest, ProviderRestoresAbsolutePathsOnly) {
    const auto provider = fs->provider();
    auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // Restoring does not look at the disk for this path to exist; being absolute is enough.
    const auto restored = provider->deserialize(bytes("/some/where"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->path().rawValue(), "/some/where");
    EXPECT_EQ(restored->fileSystem(), fs);
    // The explicit length 4 keeps the zero byte inside the string. Without it the text would end
    // at "/a", a valid absolute path, and the row would test nothing.
    for (const std::string& text : {std::string(""), std::string("relative"), std::string("~/x"),
                                    std::string("/a\0b", 4), std::string("file:///x")})
        EXPECT_FALSE(provider->deserialize(bytes(text))) << text;
}

TEST_F(LocalFileSystemTest, WatchFollowsTheDiskThroughTheSharedEvents) {
    // Declared before the watcher because the callback holds a reference to it and must not
    // outlive it.
    std::vector<FileWatcherEvent> seen;
    auto watcher = fs->get(at("")).watch(
        FileWatchMode::folder, [&](FileWatcher&, const FileWatcherEvent& event) { seen.push_back(event); });
    // Written only once the watch is set up, so that the change falls within it.
    tmp.write("new", "x");
    EXPECT_TRUE(
        platform::MainQueue::shared().runUntil([&] { return !seen.empty(); }, platform::test::waitLimit));
    // A folder watch names the watched folder as modified, not the new file inside it.
    EXPECT_EQ(seen.front(), FileWatcherEvent::modify(tmp.path()));
    watcher->stop();
    // Runs whatever is still queued while seen exists, and leaves nothing behind on the shared
    // queue for the next test.
    platform::MainQueue::shared().drain();
}

} // namespace
} // namespace tovra
