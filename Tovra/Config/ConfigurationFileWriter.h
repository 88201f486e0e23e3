#pragma once

#include "TovraApi/FileModel/File.h"
#include "TovraApi/FileModel/Path.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tovra {

// Writes configuration files so that a crash, a full disk or a size limit never leaves a cut file: the
// bytes go to a temporary file in the target's folder, are synced, and the temporary file is renamed over
// the target; then the folder is synced. The new file keeps the old one's permission bits (and owner and
// group where the process may give them); a new file gets 0600. A file with more than one hard link is
// written in place instead, so that every name keeps reading the same text: the complete new text is
// synced to a temporary file first, room for it is reserved, and it is written over the old text, whose
// rest is cut off only then; a failed write puts the old text back.
//
// A failure says what the file holds: "… The file is unchanged", or, where the old text could not be put
// back, that the file holds part of the new text and which temporary file holds the whole.
class ConfigurationFileWriter {
public:
    // Writes bytes to the file that file leads to (target()), holding its ConfigurationFileLock. Throws
    // TovraError (posix) when any step fails, EACCES when the existing file is not writable by the user,
    // EINVAL when a FIFO, a socket, a device or a folder is there; the file is then as it was.
    static void write(const File& file, std::string_view bytes);
    // The same only when the file holds expected (nothing there holds ""): the check and the write are one
    // step against every writer that takes the lock. False, writing nothing, when it holds something else.
    static bool writeIfHolds(const File& file, std::string_view expected, std::string_view bytes);
    // The same at exactly path: a symbolic link there is replaced, not followed.
    static void write(const Path& path, std::string_view bytes);
    // Makes a new file at exactly path holding bytes, never over anything there: the synced bytes are linked
    // to the name (or renamed to it without replacing), so the name never shows a part of them. Throws
    // TovraError (posix), EEXIST when the name is taken; nothing is left behind then.
    static void create(const Path& path, std::string_view bytes);

    // Tests only: writes over a file in place (a hard-linked one) fail with error once bytes of the new text
    // are in, as a disk that fills up during the write would; nothing for none.
    static void failInPlaceWritesAfter(std::optional<std::size_t> bytes, int error);

    // The temporary files that writes of path left behind (a crash or a kill in the middle), oldest first.
    static std::vector<Path> leftovers(const Path& path);

    // The file that writing to file replaces: File::canonicalize(), which follows links (".." in a link
    // is taken from the folder reached) even to a target that does not exist yet; file itself when that
    // fails.
    static Path target(const File& file);
};

} // namespace tovra
