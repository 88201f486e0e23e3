#pragma once

#include "TovraApi/Errors/TovraError.h"
#include "TovraApi/FileModel/Path.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace tovra {

// Opens files that must be regular ones without ever waiting on what is there instead: a FIFO holds a plain
// open until a writer comes, and a device may act on being opened. What is not a regular file is not
// opened where a look first can tell, is opened with O_NONBLOCK otherwise, and is refused after fstat.
class RegularFile {
public:
    // What is at a path in place of a regular file: "a folder", "a FIFO", "a socket", "a device".
    static std::string kindOf(mode_t mode);
    // The refusal of it: TovraError (posix, EINVAL) "It is a FIFO, not a regular file".
    static TovraError refusal(mode_t mode);
    // Opens path with flags (O_NONBLOCK and O_CLOEXEC added; O_CREAT makes it with mode) and answers the
    // descriptor of the regular file opened; throws the refusal for anything else, the open's error
    // (posix) when it fails.
    static int open(const Path& path, int flags, mode_t mode = 0600);
    // The bytes of the regular file at path, links followed; none when nothing is there (a link that leads
    // nowhere counts). Throws the refusal for anything else, the error of a failed read.
    static std::optional<std::string> read(const Path& path);
};

} // namespace tovra
