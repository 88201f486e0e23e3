#pragma once

#include "TovraApi/FileModel/Path.h"
#include "TovraApi/FileModel/StorageDeviceInfo.h"

#include <string_view>

namespace tovra::LocalStorageDevice {

// The volume that holds path: statfs(2) for the numbers and the mount flags, the cached mount table for
// the type name, the mount point and the device. The owner is 0: Linux does not record who mounted a volume.
// Throws the POSIX error of statfs.
StorageDeviceInfo read(const Path& path);

// Our flags for a volume: mountFlags are statfs's ST_* bits. "root" is the volume mounted at "/";
// "local" any volume whose type is not a network file system; "removable" one GIO can eject.
StorageDeviceFlags flags(unsigned long mountFlags, std::string_view mountPath, std::string_view typeName,
                         bool canEject);

bool isNetworkFileSystemType(std::string_view typeName);

} // namespace tovra::LocalStorageDevice
