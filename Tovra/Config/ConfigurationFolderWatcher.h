#pragma once

#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/Path.h"

#include <functional>
#include <memory>
#include <string>

namespace tovra {

class FileWatcher;

// Follows the configuration folder (the whole tree) and, when conf.nodra is a symbolic link to a file
// outside it, that file too: a change of the file the link leads to (written in place, through the
// link, or replaced by an editor) is reported as a change of conf.nodra. The link is followed again
// whenever conf.nodra itself changes. Main thread only; the handler runs on the main thread.
class ConfigurationFolderWatcher {
public:
    // The path of what changed, inside the folder, or configurationFile for the link's target.
    using Handler = std::function<void(const std::string& path)>;

    ConfigurationFolderWatcher(std::shared_ptr<FileSystem> files, Path folder, Path configurationFile,
                               Handler handler);
    ~ConfigurationFolderWatcher();
    ConfigurationFolderWatcher(const ConfigurationFolderWatcher&) = delete;
    ConfigurationFolderWatcher& operator=(const ConfigurationFolderWatcher&) = delete;

    // Starts both watches; throws when the folder cannot be watched. A link's target that cannot be
    // watched is left unwatched.
    void start();
    // The file outside the folder watched for conf.nodra; empty when none.
    std::string watchedTarget() const;

private:
    struct State;

    std::shared_ptr<State> m_state;
};

} // namespace tovra
