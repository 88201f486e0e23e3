/*
 * Opens a single file as a file system through a contributor. The handler's own contributor
 * supplies the menu title and icon, while apply searches the environment's list for one that
 * accepts the file. The file then goes through the caching step, whose callback passes the result
 * on to openCachedFileAsFileSystem together with the watching environment.
 */
#include "Tovra/Actions/OpenFileSystemHandler.h"

#include "Tovra/Actions/OpenFileSystemTask.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/UI/WeakActionContext.h"

namespace tovra {

OpenFileSystemHandler::Environment OpenFileSystemHandler::Environment::standard() {
    auto watching = CachedCopyWatch::Environment::standard();
    // Must come before the return statement, which moves watching away and would leave its files
    // member unusable here.
    auto caching = FileCaching::copying(watching.files);
    return {std::move(watching), std::move(caching), OpenFileSystemTask::registeredContributors};
}

OpenFileSystemHandler::OpenFileSystemHandler(std::shared_ptr<FileSystemContributor> contributor,
                                             Environment environment)
    : m_contributor(std::move(contributor)), m_environment(std::move(environment)) {}

std::string OpenFileSystemHandler::name() const {
    return m_contributor->title();
}

std::optional<QIcon> OpenFileSystemHandler::icon() const {
    // Themed icons only: an icon file would be read on the main thread.
    const auto icon = m_contributor->icon();
    if (!icon || icon->kind != Icon::Kind::themeName)
        return std::nullopt;
    return QIcon::fromTheme(QString::fromStdString(icon->value));
}

void OpenFileSystemHandler::apply(const std::vector<FileInfo>& infos, const WeakActionContext& context) {
    // Anything but exactly one file is ignored, as is an environment lacking either the
    // contributor list or the caching.
    if (infos.size() != 1 || !m_environment.contributors || !m_environment.caching)
        return;
    const File file = infos.front().file;
    for (const auto& contributor : m_environment.contributors()) {
        // List order decides: the first contributor that accepts the file is used and later ones
        // are not asked.
        if (!contributor->canOpen(file))
            continue;
        // All that the callback needs is captured by value and this is not, so it doesn't depend
        // on the handler still existing when the cached file arrives.
        m_environment.caching->cacheOne(file, [context, contributor, file, watching = m_environment.watching](
                                                  FileCaching::Result cached) {
            openCachedFileAsFileSystem(std::move(cached), context, contributor, file, watching);
        });
        return;
    }
}

} // namespace tovra
