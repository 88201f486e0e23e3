#pragma once

#include "TovraApi/FileModel/File.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tovra {

// A name split into base and extension; the extension is empty or begins with ".", and base + extension
// is the name again. "tar" stays with the extension ("backup.tar.gz": "backup", ".tar.gz"). Leading dots
// belong to the base (".profile" has no extension); a name with a trailing dot or two dots in a row has
// none either.
std::pair<std::string, std::string> splitNameAndExtension(std::string_view name);

// The first free name for file in its folder: file itself when nothing is there; else, in the copy form,
// base + " (Copy)" + extension, then base + " (Copy 2)" + extension up to 999; otherwise base + " 2" up to
// base + " 999" (the extension split off only with splitExtension). None when every candidate is taken or
// file has no folder. Tests for existence: never on the main thread.
std::optional<File> inventCopyName(const File& file, bool isCopy, bool splitExtension);

} // namespace tovra
