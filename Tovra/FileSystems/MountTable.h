#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::MountTable {

// A mount of the system's mount table (/proc/self/mountinfo): its folder, type and device as the kernel
// names them.
struct Mount {
    std::string mountPath;
    std::string typeName;
    std::string devicePath;
    bool canEject = false;
};

// The mount that holds file (an absolute path): the mount at that very path, or else the one at the top
// folder of file's device among its parents, as g_unix_mount_for answers. The table is read once and
// again only after the kernel reports a change to it; any thread may ask.
std::optional<Mount> mountFor(const char* file);

// The mounts of a table in the format of /proc/self/mountinfo, in its order; lines that are not in it are
// left out.
std::vector<Mount> parse(std::string_view table);

// Whether the mount is of a removable disc or player, as g_unix_mount_guess_can_eject guesses it from the
// file system's type, the device's path and the mount point's name.
bool guessCanEject(std::string_view mountPath, std::string_view devicePath, std::string_view typeName);

// How many times the table was read, for checks.
int readCount();

} // namespace tovra::MountTable
