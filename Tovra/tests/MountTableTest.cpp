/*
 * Checks MountTable against four sources: GIO's answers for the running system, a handwritten
 * table in the kernel's mountinfo format, a list of eject guesses, and a tmpfs really mounted and
 * removed by a forked child. The comparisons with GIO depend on the machine the tests run on, so
 * they hold field against field and name no fixed result. The read counter shows whether a look-up
 * was served from the table already in memory or read it again. The mounting test works through
 * exit codes, because its checks run in another process where a failed expectation would not be
 * reported.
 */
#include "Tovra/FileSystems/MountTable.h"

#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gio/gunixmounts.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tovra {
namespace {

// Lets a unique_ptr own what GIO hands out, so the entry is freed on each way out of a loop pass,
// including a failed ASSERT.
struct MountEntryFree {
    void operator()(GUnixMountEntry* entry) const { g_unix_mount_free(entry); }
};

// GIO's getters may return null, from which a std::string must not be built. Null becomes "",
// which equals the empty device path of a mount without a source.
std::string textOf(const char* text) {
    return text ? std::string(text) : std::string();
}

// A root booted without an initramfs is mounted from "/dev/root", which the table keeps as the kernel names
// it and GIO may replace by another device's name.
bool namedByKernelOnly(const std::string& devicePath) {
    return devicePath == "/dev/root";
}

TEST(MountTableTest, AnswersAsGioDoesFromOneReading) {
    test::TempFolder temp;
    temp.write("file", "x");
    std::filesystem::create_directories(temp / "folder");
    std::filesystem::create_symlink("/proc", temp / "link");
    // The list mixes trailing slashes, names that do not exist, and a symbolic link leading out of
    // the temporary folder into /proc. Both sides must agree even where no mount is found.
    const std::string paths[] = {"/",
                                 "/proc",
                                 "/proc/self/status",
                                 "/proc/",
                                 "/dev/shm",
                                 "/sys/kernel",
                                 temp.path(),
                                 temp / "file",
                                 temp / "folder/",
                                 temp / "missing",
                                 temp / "missing/deeper",
                                 temp / "link",
                                 temp / "link/self",
                                 "/no such folder/x"};
    const int readsBefore = MountTable::readCount();
    for (const auto& path : paths) {
        const std::unique_ptr<GUnixMountEntry, MountEntryFree> expected(
            g_unix_mount_for(path.c_str(), nullptr));
        const auto mount = MountTable::mountFor(path.c_str());
        // This has to stop the test on a mismatch, since the lines below dereference mount
        // whenever GIO has an entry.
        ASSERT_EQ(mount.has_value(), expected != nullptr) << path;
        if (!expected)
            continue;
        EXPECT_EQ(mount->mountPath, textOf(g_unix_mount_get_mount_path(expected.get()))) << path;
        EXPECT_EQ(mount->typeName, textOf(g_unix_mount_get_fs_type(expected.get()))) << path;
        if (!namedByKernelOnly(mount->devicePath)) {
            EXPECT_EQ(mount->devicePath, textOf(g_unix_mount_get_device_path(expected.get()))) << path;
        }
        EXPECT_EQ(mount->canEject, g_unix_mount_guess_can_eject(expected.get()) != FALSE) << path;
    }
    // At most the first look-up read the table (unless the system mounted something meanwhile).
    EXPECT_LE(MountTable::readCount() - readsBefore, 1);
}

TEST(MountTableTest, ReadsTheWholeTableAsGioDoes) {
    std::ifstream file("/proc/self/mountinfo");
    const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto mounts = MountTable::parse(table);
    GList* entries = g_unix_mounts_get(nullptr);
    std::size_t index = 0;
    for (GList* item = entries; item; item = item->next, ++index) {
        auto* entry = static_cast<GUnixMountEntry*>(item->data);
        // Guards the indexing when GIO lists more mounts than parse() returned; the comparison
        // after the loop catches the opposite case.
        ASSERT_LT(index, mounts.size());
        EXPECT_EQ(mounts[index].mountPath, textOf(g_unix_mount_get_mount_path(entry))) << index;
        EXPECT_EQ(mounts[index].typeName, textOf(g_unix_mount_get_fs_type(entry))) << index;
        if (!namedByKernelOnly(mounts[index].devicePath)) {
            EXPECT_EQ(mounts[index].devicePath, textOf(g_unix_mount_get_device_path(entry))) << index;
        }
        EXPECT_EQ(mounts[index].canEject, g_unix_mount_guess_can_eject(entry) != FALSE) << index;
    }
    g_list_free_full(entries, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    EXPECT_EQ(index, mounts.size());
}

// The fields between the mount options and the lone "-" vary in number: none for 41, one for 22,
// two for 40. Octal escapes are decoded, so \040 gives a space, \134 a backslash and \011 a tab.
// Of the eight lines, "not a mount" and the blank one are dropped, leaving six. Two spaces after
// tmpfs mean an empty source, not a shifted field, and the last line counts without a newline.
TEST(MountTableTest, ReadsTheKernelsFormat) {
    const auto mounts =
        MountTable::parse("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                          "40 22 0:35 / /media/u/My\\040Disk rw master:3 shared:4 - vfat /dev/sdb1 rw\n"
                          "41 22 11:0 / /media/cdrom0 ro - iso9660 /dev/sr0 ro\n"
                          "not a mount\n"
                          "\n"
                          "42 22 0:40 /sub /mnt/back\\134slash rw - fuse.sshfs u@h:/a\\011b rw\n"
                          "43 22 0:41 / /run/x rw - tmpfs  rw\n"
                          "44 22 0:42 / /proc rw - proc proc rw");
    const std::vector<MountTable::Mount> expected = {
        {"/", "ext4", "/dev/sda1", false},
        {"/media/u/My Disk", "vfat", "/dev/sdb1", false},
        {"/media/cdrom0", "iso9660", "/dev/sr0", true},
        {"/mnt/back\\slash", "fuse.sshfs", "u@h:/a\tb", false},
        {"/run/x", "tmpfs", "", false},
        {"/proc", "proc", "proc", false},
    };
    ASSERT_EQ(mounts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mounts[i].mountPath, expected[i].mountPath) << i;
        EXPECT_EQ(mounts[i].typeName, expected[i].typeName) << i;
        EXPECT_EQ(mounts[i].devicePath, expected[i].devicePath) << i;
        EXPECT_EQ(mounts[i].canEject, expected[i].canEject) << i;
    }
}

TEST(MountTableTest, GuessesRemovableDiscsAndPlayers) {
    // The order here is path, device, type, as guessCanEject takes them, while Mount's
    // initialisers above put the type before the device. The cdrom pairs show that a name in the
    // path is not enough: an nfs source, a floppy device or "cdrom" as a mere parent folder all
    // give false.
    const struct {
        const char* mountPath;
        const char* devicePath;
        const char* typeName;
        bool canEject;
    } cases[] = {
        {"/media/disc", "/dev/sr0", "udf", true},        {"/media/disc", "/dev/sr0", "iso9660", true},
        {"/mnt/cdrom", "server:/x", "nfs", false},       {"/media/cdrom", "/dev/fd0", "vfat", false},
        {"/mnt/a", "/dev/cdrom1", "ext2", true},         {"/cdrom0", "/vol/dev/dsk/c0t6", "hsfs", true},
        {"/rmdisk/x", "/vol/dev/dsk/c1", "pcfs", false}, {"/media/ipod", "/dev/sdc1", "vfat", true},
        {"/media/burner/", "/dev/sdc1", "vfat", true},   {"/media/u/cdrom/stick", "/dev/sdc1", "vfat", false},
        {"/home", "/dev/sda2", "ext4", false},           {"/", "/dev/sda1", "ext4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountTable::guessCanEject(c.mountPath, c.devicePath, c.typeName), c.canEject)
            << c.mountPath << " " << c.devicePath << " " << c.typeName;
}

// In a child with a mount namespace of its own (private, so nothing reaches the system): mounts a tmpfs
// on folder after a first look-up and checks that the next look-up sees it, and its removal. The exit
// code tells the first failed step; 77: no namespace can be made here.
int mountInChild(const std::string& folder, bool mount) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The first attempt needs privileges. The second gets them from a new user namespace,
        // which Linux grants only to a single-threaded process; a forked child has one thread.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        // Mounts copied into a new namespace keep their propagation, so a shared one would pass
        // the tmpfs on to the parent's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(77);
        // With mount false the child only probes whether a namespace can be made.
        if (!mount)
            ::_exit(0);
        const auto before = MountTable::mountFor(folder.c_str());
        const int reads = MountTable::readCount();
        if (!before || reads < 1)
            ::_exit(1);
        if (::mount("none", folder.c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(77);
        const auto inside = MountTable::mountFor((folder + "/new").c_str());
        if (!inside || inside->mountPath != folder || inside->typeName != "tmpfs")
            ::_exit(2);
        // The look-up above must have cost exactly one read. The second look-up in this condition
        // must cost none, which the next check confirms by expecting the same count.
        if (MountTable::readCount() != reads + 1 || MountTable::mountFor(folder.c_str())->typeName != "tmpfs")
            ::_exit(3);
        if (MountTable::readCount() != reads + 1)
            ::_exit(4);
        ::umount(folder.c_str());
        const auto after = MountTable::mountFor(folder.c_str());
        if (!after || after->mountPath != before->mountPath || MountTable::readCount() != reads + 2)
            ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    // 99 stands apart from the child's own codes: the fork or wait failed, or a signal ended the
    // child.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 99;
    return WEXITSTATUS(status);
}

TEST(MountTableTest, ReadsTheTableAgainAfterEachChange) {
    test::TempFolder temp;
    // The child compares the mount path with this string, and the kernel's table holds resolved
    // paths, so symbolic links have to be gone from it.
    const std::string folder = std::filesystem::canonical(temp.path()).string();
    if (mountInChild(folder, false) == 77)
        GTEST_SKIP() << "no mount namespace can be made here";
    // A fresh process, whose table was never read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew and runs this test up to here. The
    // statement leaves by std::exit, which skips temp's destructor, so it removes the folder
    // itself.
    EXPECT_EXIT(
        {
            const int code = mountInChild(folder, true);
            std::filesystem::remove_all(folder);
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tovra
