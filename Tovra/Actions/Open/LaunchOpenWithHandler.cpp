/*
 * Passes the raw path of the first chosen file to the workspace and logs any error text that comes
 * back.
 */
#include "Tovra/Actions/Open/LaunchOpenWithHandler.h"

#include "Platform/Log/Log.h"
#include "TovraApi/FileModel/FileSystem.h"

namespace tovra {

void LaunchOpenWithHandler::apply(const std::vector<FileInfo>& infos, const WeakActionContext&) {
    if (infos.empty())
        return;
    const File& file = infos.front().file;
    if (!file.fileSystem() || !file.fileSystem()->isLocal())
        return;
    const auto workspace = m_workspace ? m_workspace() : nullptr;
    if (!workspace)
        return;
    const std::string path = file.path().rawValue();
    // path is captured by value, so the callback still has it if it runs after this method
    // returns.
    workspace->openWithApplication(path, {}, [path](const std::string& error) {
        if (!error.empty())
            platform::logError("Can't launch " + path + ": " + error);
    });
}

} // namespace tovra
