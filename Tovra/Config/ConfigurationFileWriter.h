#pragma once

#include "TovraApi/FileModel/Path.h"

#include <string_view>

namespace tovra {

// Writes configuration files so that a crash, a full disk or a size limit never leaves a cut file: the
// bytes go to a temporary file in the target's folder, are synced, and the temporary file is renamed over
// the target; then the folder is synced.
class ConfigurationFileWriter {
public:
    // Writes bytes to the file at path with permission bits 0600. A symbolic link at path (or a chain of
    // them) stays: the file it leads to is replaced. Throws TovraError (posix) when any step fails; the
    // file at the target is then as it was.
    static void write(const Path& path, std::string_view bytes);

    // The file that writing to path replaces: path with its symbolic links followed, even to a target
    // that does not exist yet. path itself when a link cannot be read or links loop.
    static Path target(const Path& path);
};

} // namespace tovra
