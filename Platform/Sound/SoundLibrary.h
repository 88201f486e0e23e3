#pragma once

#include "Platform/Sound/Sound.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Finds the sound a name stands for, in the sound folders of the XDG data folders.
//
// "system.copy" is the theme sound "complete"; "system.trash" and "system.emptyTrash" are "trash-empty".
// Any other name (also another "system." name, taken whole) is first a file "<name>.oga", ".ogg" or
// ".wav" in "<data folder>/sounds", then a sound of the "freedesktop" theme
// ("<data folder>/sounds/freedesktop/stereo/<name>.oga"); each step tries the data folders in order. A
// name that is empty, holds "/" or begins with "." names nothing. Only reads the disk.
class SoundLibrary {
public:
    // dataFolders in the order they are searched, the user's first.
    explicit SoundLibrary(std::vector<std::string> dataFolders);

    // $XDG_DATA_HOME (or ~/.local/share), then each entry of $XDG_DATA_DIRS (or /usr/local/share and
    // /usr/share); relative entries are skipped, as the base-directory rules say.
    static std::vector<std::string> dataFoldersFromEnvironment();

    std::optional<Sound> soundNamed(const std::string& name) const;

    const std::vector<std::string>& dataFolders() const { return m_dataFolders; }

private:
    std::vector<std::string> m_dataFolders;
};

// The sound of name in the data folders of the environment, read once per process.
std::optional<Sound> soundNamed(const std::string& name);

} // namespace platform
