/*
 * Backs an open-with entry with a file-system contributor. The stored contributor supplies only
 * the title and icon; apply passes the whole contributor list on to openAsFileSystem, so a
 * different one may open the file.
 */
#include "Tovra/Actions/Open/OpenFileSystemHandler.h"

#include "Tovra/Actions/Open/OpenFileSystemTask.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <QIcon>

namespace tovra {

OpenFileSystemHandler::Environment OpenFileSystemHandler::Environment::standard() {
    auto watching = CachedCopyWatch::Environment::standard();
    // Has to come before watching is moved into the result, because it reads watching.files;
    // copying and write-back thus share one file environment.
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
    // Two selected files do nothing at all, rather than opening the first one.
    if (infos.size() != 1 || !m_environment.contributors || !m_environment.caching)
        return;
    openAsFileSystem(infos.front().file, m_environment.contributors(), *m_environment.caching, context,
                     m_environment.watching);
}

} // namespace tovra
