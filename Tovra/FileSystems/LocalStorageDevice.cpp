/*
 * Describes the volume that holds a path by joining two sources: statfs(2) gives sizes, counts and
 * mount flags, and the mount table gives type, mount point, device and ejectability. read()
 * gathers both and passes them to flags(), which relies on the type name to tell local volumes
 * from network ones.
 */
#include "Tovra/FileSystems/LocalStorageDevice.h"

#include "Tovra/FileSystems/MountTable.h"
#include "TovraApi/Errors/TovraError.h"

#include <array>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace tovra::LocalStorageDevice {

// Compares whole names, so a type missing from the list, or an empty one, counts as not being on
// the network.
bool isNetworkFileSystemType(std::string_view typeName) {
    static constexpr std::array<std::string_view, 20> networkTypes = {
        "nfs",   "nfs4",       "cifs",  "smb3",       "smbfs",     "ncpfs",       "afs",
        "coda",  "9p",         "ceph",  "glusterfs",  "lustre",    "gfs2",        "ocfs2",
        "davfs", "fuse.sshfs", "sshfs", "fuse.davfs", "fuse.s3fs", "fuse.rclone",
    };
    for (const auto type : networkTypes) {
        if (typeName == type)
            return true;
    }
    return false;
}

// Mount bits outside the table are ignored. ST_RDONLY and ST_NOSUID on an ext4 volume at "/" that
// cannot be ejected give readOnly, noSetUid, root and local.
StorageDeviceFlags flags(unsigned long mountFlags, std::string_view mountPath, std::string_view typeName,
                         bool canEject) {
    StorageDeviceFlags result;
    const std::pair<unsigned long, StorageDeviceFlags> table[] = {
        {ST_RDONLY, StorageDeviceFlags::readOnly},
        {ST_SYNCHRONOUS, StorageDeviceFlags::synchnonous},
        {ST_NOEXEC, StorageDeviceFlags::noExec},
        {ST_NOSUID, StorageDeviceFlags::noSetUid},
        {ST_NOATIME, StorageDeviceFlags::noAccessTimeUpdate},
    };
    for (const auto& [bit, flag] : table) {
        if (mountFlags & bit)
            result.insert(flag);
    }
    if (mountPath == "/")
        result.insert(StorageDeviceFlags::root);
    if (!isNetworkFileSystemType(typeName))
        result.insert(StorageDeviceFlags::local);
    if (canEject)
        result.insert(StorageDeviceFlags::removable);
    return result;
}

StorageDeviceInfo read(const Path& path) {
    const auto file = path.fileSystemRepresentation();
    struct statfs record {};
    if (::statfs(file.data(), &record) != 0)
        throw TovraError::fromErrno();

    std::string typeName, mountPath, device;
    bool canEject = false;
    // With no mount found, the three texts stay empty and canEject false, and the statfs numbers
    // are still returned.
    if (auto mount = MountTable::mountFor(file.data())) {
        typeName = std::move(mount->typeName);
        mountPath = std::move(mount->mountPath);
        device = std::move(mount->devicePath);
        canEject = mount->canEject;
    }

    // f_blocks counts fragments of f_frsize bytes; f_bsize is the size the system likes to transfer.
    const auto blockSize = static_cast<std::uint32_t>(record.f_frsize > 0 ? record.f_frsize : record.f_bsize);
    // Kept apart from blockSize, which is the unit of the block counts: with f_frsize 4096,
    // f_bsize 1048576 and f_blocks 1000, the volume holds 4096000 bytes.
    const auto transferBlockSize = static_cast<std::uint32_t>(record.f_bsize > 0 ? record.f_bsize : 0);
    const StorageDeviceInfo::FileSystemId id = {record.f_fsid.__val[0], record.f_fsid.__val[1]};
    // f_bfree counts all free blocks, f_bavail those open to unprivileged users, so their order
    // matters.
    return StorageDeviceInfo(id, 0, blockSize, transferBlockSize, record.f_blocks, record.f_bfree,
                             record.f_bavail, record.f_files, record.f_ffree, typeName, mountPath, device,
                             flags(record.f_flags, mountPath, typeName, canEject));
}

} // namespace tovra::LocalStorageDevice
