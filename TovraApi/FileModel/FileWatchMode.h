#pragma once

namespace tovra {

// What a FileWatcher follows.
enum class FileWatchMode {
    file,   // one file
    folder, // one folder and its direct entries
    tree,   // a folder and everything below it
};

} // namespace tovra
