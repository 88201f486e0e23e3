/*
 * Opens files with one chosen application. The files first pass through the caching step, which
 * reports local paths or an error. On success the copies are registered for removal at quit and
 * their paths go to the workspace in a single call, whose own failure is logged and shown.
 */
#include "Tovra/Actions/Open/OpenWithApplicationOpenWithHandler.h"

#include "Platform/Log/Log.h"
#include "Tovra/Actions/Open/FileCaching.h"
#include "TovraApi/Errors/TovraError.h"

#include <QCoreApplication>
#include <exception>

namespace tovra {

namespace {

// Removes the copies when the program quits.
void removeCopiesAtQuit(std::function<void()> remove) {
    // The application object is the receiver as well as the sender; without one nothing is
    // registered.
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, std::move(remove));
}

} // namespace

void OpenWithApplicationOpenWithHandler::apply(const std::vector<FileInfo>& infos, const WeakActionContext&) {
    std::vector<File> files;
    files.reserve(infos.size());
    for (const auto& info : infos)
        files.push_back(info.file);
    if (files.empty() || !m_environment.caching)
        return;
    // The callback captures copies and not this, so it does not need the handler to outlive the
    // caching.
    m_environment.caching->cache(files, [application = m_application, environment = m_environment,
                                         files](FileCaching::Result result) {
        if (result.error) {
            if (environment.showError)
                environment.showError(result.error, QString::fromStdString("File caching failed for " +
                                                                           FileCaching::namedFiles(files)));
            return;
        }
        // Registered before the workspace is looked up, so the copies are also removed at quit
        // when there is no workspace to open them.
        removeCopiesAtQuit(result.deleteCachedFiles);
        const auto workspace = environment.workspace ? environment.workspace() : nullptr;
        if (!workspace)
            return;
        std::vector<std::string> paths;
        for (const auto& cached : result.files)
            paths.push_back(cached.local.path().rawValue());
        workspace->openWithApplication(
            application.path, paths,
            [title = application.title, showError = environment.showError,
             copies = result.files](const std::string& failure) {
                // An empty text means success. On failure the copies are still needed, to word the
                // message through namedAsShown.
                if (failure.empty())
                    return;
                const auto error = FileCaching::namedAsShown(failure, copies);
                platform::logError("Can't open with " + title + ": " + error);
                if (showError)
                    showError(std::make_exception_ptr(TovraError("workspace", 1, error)),
                              QStringLiteral("Can't open with ") + QString::fromStdString(title));
            });
    });
}

} // namespace tovra
