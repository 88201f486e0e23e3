#pragma once

#include <optional>
#include <string>

namespace tovra::MountTable {

// A mount of the system's mount table, as GIO reads it.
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

// How many times the table was read, for checks.
int readCount();

} // namespace tovra::MountTable
