/*
 * Turns a sound name into a Sound by looking for files under an ordered list of data folders,
 * which comes from the caller or the environment. soundNamed() first maps a few fixed system names
 * without touching the disk. The free function keeps one library for the process, so later changes
 * to the environment have no effect on it.
 */
#include "Platform/Sound/SoundLibrary.h"

#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<std::string> splitFolders(const std::string& text) {
    std::vector<std::string> folders;
    std::string::size_type begin = 0;
    // "/a::b:/c" gives "/a" and "/c": the empty part and the relative "b" are dropped. For the
    // last part find() gives npos, which min() turns into the size 8; begin becomes 9 and the loop
    // ends.
    while (begin <= text.size()) {
        const auto end = std::min(text.find(':', begin), text.size());
        auto folder = text.substr(begin, end - begin);
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(std::move(folder));
        begin = end + 1;
    }
    return folders;
}

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

SoundLibrary::SoundLibrary(std::vector<std::string> dataFolders) {
    for (auto& folder : dataFolders)
        m_dataFolders.push_back(withoutTrailingSlashes(std::move(folder)));
}

std::vector<std::string> SoundLibrary::dataFoldersFromEnvironment() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') {
        folders.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folders.push_back(std::string(home) + "/.local/share");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // A variable that is set but empty gets the defaults too.
    auto system = splitFolders(dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share/:/usr/share/");
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
}

std::optional<Sound> SoundLibrary::soundNamed(const std::string& name) const {
    if (name == "system.copy")
        return Sound::themed("complete");
    if (name == "system.trash" || name == "system.emptyTrash")
        return Sound::themed("trash-empty");
    // A "/" could lead out of the sounds folder, and a NUL would cut the path short in stat().
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return std::nullopt;

    for (const auto& folder : m_dataFolders) {
        for (const char* extension : {".oga", ".ogg", ".wav"}) {
            auto path = folder + "/sounds/" + name + extension;
            if (isRegularFile(path))
                return Sound::file(std::move(path));
        }
    }
    // Starts only after the first search has tried the whole list, so a plain file in the last
    // folder wins over a theme sound in the first.
    for (const auto& folder : m_dataFolders) {
        if (isRegularFile(folder + "/sounds/freedesktop/stereo/" + name + ".oga"))
            return Sound::themed(name);
    }
    return std::nullopt;
}

std::optional<Sound> soundNamed(const std::string& name) {
    static const SoundLibrary library(SoundLibrary::dataFoldersFromEnvironment());
    return library.soundNamed(name);
}

} // namespace platform
