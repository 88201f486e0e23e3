#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/Path.h"

#include <string_view>

namespace tovra {

// Writes configuration files so that a crash, a full disk or a size limit never leaves a cut file: the
// bytes go to a temporary file in the target's folder, are synced, and the temporary file is renamed over
// the target; then the folder is synced. The new file keeps the old one's permission bits (and owner and
// group where the process may give them); a new file gets 0600. A file with more than one hard link is
// written in place instead, so that every name keeps reading the same text: the complete new text is
// synced to a temporary file first, and the file is truncated and written only then.
class ConfigurationFileWriter {
public:
    // Writes bytes to the file that file leads to (target()). Throws TovraError (posix) when any step
    // fails, EACCES when the existing file is not writable by the user; the file is then as it was.
    static void write(const File& file, std::string_view bytes);
    // The same at exactly path: a symbolic link there is replaced, not followed.
    static void write(const Path& path, std::string_view bytes);

    // The file that writing to file replaces: File::canonicalize(), which follows links (".." in a link
    // is taken from the folder reached) even to a target that does not exist yet; file itself when that
    // fails.
    static Path target(const File& file);
};

} // namespace tovra
