/*
 * Builds and shows a menu of the applications and handlers that can open a set of files. The files
 * come from src, whose information is read in the background first, or from the active pane's
 * model. compatibleApplications intersects the applications of all files, shownApplications
 * narrows that to the application folders, and makeOpenWithMenu adds the contributed handlers and
 * lays out the items. Each item keeps its own copy of the files, a weak context and its handler,
 * so it can run without the action.
 */
#include "Tovra/Actions/Open/OpenWithAction.h"

#include "Tovra/Actions/Open/FileCaching.h"
#include "Tovra/Actions/Open/OpenWithMenuData.h"
#include "Tovra/Actions/Open/ReadSourceInfos.h"
#include "Tovra/Actions/Open/ShowAllApplicationsOpenWithHandler.h"
#include "Tovra/Panes/PopUpPlace.h"
#include "Tovra/Popups/ApplicationIcon.h"
#include "Tovra/Popups/SmartMenu.h"
#include "Tovra/TaskErrors/TaskErrors.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/FileSystemContributor.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/AlertButtonSet.h"
#include "TovraApi/UI/Alerts.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/OpenWithHandlerContributor.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WeakActionContext.h"
#include "TovraApi/Util/Threads.h"

#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <map>
#include <set>

namespace tovra {

namespace {

// The content type the applications of a file are asked for; absent when it has none.
std::optional<std::string> openWithContentType(const FileInfo& info, Workspace& workspace) {
    // Only a local, non-virtual file has a path the workspace can examine directly. This runs
    // while the menu is being built, hence the explicit permission for file access on the main
    // thread.
    const auto& fileSystem = info.fileSystem();
    if (fileSystem && fileSystem->isLocal() && !info.flags.contains(FileFlags::isVirtual))
        return allowFileAccessInMainThread(
            [&] { return workspace.contentTypeOfFile(info.path().rawValue()); });
    // A package is a folder that may still be opened by an application, so it goes on to the
    // extension test; a plain folder has no type here.
    if (info.isFolder() && !info.isPackage())
        return std::nullopt;
    const std::string extension = info.pathExtension();
    if (extension.empty())
        return std::nullopt;
    // Only the extension matters for these files, so a made-up name carries it: "txt" is asked as
    // "openWith.txt", and the file itself is not read.
    return workspace.contentTypeOfName("openWith." + extension);
}

bool isInApplicationFolder(const WorkspaceApplication& application,
                           const std::vector<std::string>& prefixes) {
    // The path is compared as text from its start. Without prefixes nothing matches, so
    // shownApplications then returns no applications.
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return application.path.starts_with(prefix); });
}

QString openWithItemTitle(const std::string& title) {
    return SmartMenu::escapedTitle(QString::fromStdString(title));
}

} // namespace

OpenWithAction::Environment OpenWithAction::Environment::standard(
    std::function<std::vector<std::shared_ptr<OpenWithHandlerContributor>>()> contributors) {
    OpenWithApplicationOpenWithHandler::Environment applications{
        []() -> std::shared_ptr<Workspace> {
            // The workspace is looked up at each call rather than kept, and the test comes first
            // so that globalContext() is not used before it is set. Callers must accept null.
            return Internal::isGlobalContextSet() ? globalContext()->findService<Workspace>() : nullptr;
        },
        FileCaching::copying(FileActionEnvironment::standard()),
        [](const std::exception_ptr& error, const QString& message) {
            const auto alert =
                Alerts::make(QMessageBox::Critical, message,
                             QString::fromStdString(errorText(error, std::nullopt)), AlertButtonSet::close());
            Alerts::run(*alert);
        }};
    return {std::move(applications), std::move(contributors), OpenFileSystemHandler::Environment::standard()};
}

// The handler is built from m_environment, not from the parameter, which has been moved from by
// then. This relies on m_environment being declared before m_allApplications.
OpenWithAction::OpenWithAction(Environment environment)
    : m_environment(std::move(environment)),
      m_allApplications(std::make_shared<ShowAllApplicationsOpenWithHandler>(m_environment.applications)) {}

ActionParameters OpenWithAction::parameters() const {
    return {{"src", KeyDoc("Files to open", KeyDoc::TypeConstraints::array)}};
}

bool OpenWithAction::isApplicable(const ActionContext& context) const {
    if (context.args.hasSource())
        return true;
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model && model->hasCurrent();
}

void OpenWithAction::apply(const ActionContext& context) const {
    if (const auto sources = context.args.getSources()) {
        // The read ends after apply has returned, so the callback owns a copy of the action made
        // from the same environment and does not depend on this object's lifetime.
        auto self = std::make_shared<const OpenWithAction>(m_environment);
        readSourceInfos(*sources, [self, weak = context.toWeak(), sources = *sources](
                                      std::vector<FileInfo> infos, std::exception_ptr failure) {
            if (failure) {
                // Reading stops at the first failure, so the number of infos read is the index of
                // the file that failed: with three sources and one info read, the message names
                // sources[1].
                if (self->m_environment.applications.showError)
                    self->m_environment.applications.showError(
                        failure, QString::fromStdString(fileInformationFailure(sources, infos.size())));
                return;
            }
            // The window may have closed during the read; the weak context then gives nothing and
            // no menu is shown.
            if (const auto context = weak.toActionContext())
                self->showOpenWithMenu(*context, infos);
        });
        return;
    }
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    if (model)
        showOpenWithMenu(context, model->activeFileInfos());
}

OpenWithAction::CompatibleApplications
OpenWithAction::compatibleApplications(const std::vector<FileInfo>& infos) const {
    const auto workspace =
        m_environment.applications.workspace ? m_environment.applications.workspace() : nullptr;
    // The early return also guarantees that perFile has a first element below.
    if (infos.empty() || !workspace)
        return {};
    std::map<std::string, ApplicationsForType> byType;
    // These pointers refer to values inside byType. A std::map does not move its elements on
    // insertion, so they stay valid while later types are added; a container that relocates its
    // elements would break this.
    std::vector<const ApplicationsForType*> perFile;
    const ApplicationsForType none;
    for (const auto& info : infos) {
        const auto type = openWithContentType(info, *workspace);
        if (!type) {
            // A file without a type still takes part, with an empty entry. It leaves the result
            // with no default and no applications, since nothing opens every file.
            perFile.push_back(&none);
            continue;
        }
        // Two text files and an image of another type cause two workspace queries, not three.
        auto found = byType.find(*type);
        if (found == byType.end())
            found = byType.emplace(*type, workspace->applicationsForType(*type)).first;
        perFile.push_back(&found->second);
    }
    CompatibleApplications result;
    const auto& first = *perFile.front();
    if (first.defaultApplication &&
        std::all_of(perFile.begin(), perFile.end(), [&](const ApplicationsForType* file) {
            return file->defaultApplication == first.defaultApplication;
        }))
        result.defaultApplication = first.defaultApplication;
    std::set<std::string> common;
    // Applications are matched by path. If the first file has A, B, C and the second C, A, the
    // common set becomes A and C.
    for (const auto& application : first.all)
        common.insert(application.path);
    for (auto file = perFile.begin() + 1; file != perFile.end(); ++file) {
        std::set<std::string> inFile;
        for (const auto& application : (*file)->all)
            if (common.contains(application.path))
                inFile.insert(application.path);
        common = std::move(inFile);
    }
    // The set is sorted by path, so the result is rebuilt from the first file's list to keep its
    // order.
    for (const auto& application : first.all)
        if (common.contains(application.path))
            result.all.push_back(application);
    return result;
}

OpenWithAction::CompatibleApplications
OpenWithAction::shownApplications(const std::vector<FileInfo>& infos) const {
    auto compatible = compatibleApplications(infos);
    const auto workspace =
        m_environment.applications.workspace ? m_environment.applications.workspace() : nullptr;
    const auto prefixes = workspace ? workspace->applicationFolders() : std::vector<std::string>();
    CompatibleApplications result;
    // A default outside the application folders is dropped, and no other application takes its
    // place as default.
    if (compatible.defaultApplication && isInApplicationFolder(*compatible.defaultApplication, prefixes))
        result.defaultApplication = compatible.defaultApplication;
    // The comparison is with the default that is shown. When there is none, an application
    // compares unequal to the empty optional, so only the folder test decides.
    for (auto& application : compatible.all)
        if (application != result.defaultApplication && isInApplicationFolder(application, prefixes))
            result.all.push_back(std::move(application));
    return result;
}

std::unique_ptr<QMenu> OpenWithAction::makeOpenWithMenu(const WeakActionContext& context,
                                                        const std::vector<FileInfo>& infos,
                                                        bool filterable) const {
    const auto applications = shownApplications(infos);
    std::vector<std::shared_ptr<OpenWithHandler>> high;
    std::vector<std::shared_ptr<OpenWithHandler>> low;
    // Contributors need a live context. If it is gone, the menu has only the applications and the
    // item for all applications.
    if (const auto strong = context.toActionContext()) {
        const auto contributors = m_environment.contributors
                                      ? m_environment.contributors()
                                      : std::vector<std::shared_ptr<OpenWithHandlerContributor>>();
        // Handlers keep the order of their contributors within each group, and null ones are
        // skipped. Those of low priority go to the end of the menu; the rest follow the default
        // application.
        for (const auto& contributor : contributors)
            for (auto& handler : contributor->handlers(infos, *strong))
                if (handler)
                    (handler->priority() == OpenWithHandlerPriority::low ? low : high)
                        .push_back(std::move(handler));
        if (infos.size() == 1 && m_environment.fileSystems.contributors)
            for (const auto& contributor : m_environment.fileSystems.contributors())
                if (contributor->canOpen(infos.front().file))
                    high.push_back(
                        std::make_shared<OpenFileSystemHandler>(contributor, m_environment.fileSystems));
    }

    std::unique_ptr<QMenu> menu;
    if (filterable)
        menu = std::make_unique<SmartMenu>(QStringLiteral("Open With\u2026"), 0);
    else
        menu = std::make_unique<QMenu>(QStringLiteral("Open With\u2026"));
    const auto addHandlerItem = [&](const QString& title, const QIcon& icon,
                                    std::shared_ptr<OpenWithHandler> handler) {
        // The files and the weak context are copied into the item, because the click comes after
        // this method has returned. The item is also the connection's receiver, so the connection
        // ends with it.
        OpenWithMenuData data{infos, context, std::move(handler)};
        auto* item = menu->addAction(icon, title);
        QObject::connect(item, &QAction::triggered, item, [data] { data.run(); });
    };
    const auto addApplicationItem = [&](const WorkspaceApplication& application, bool isDefault) {
        addHandlerItem(
            openWithItemTitle(application.title + (isDefault ? " (default)" : "")),
            applicationIcon(application.iconName),
            std::make_shared<OpenWithApplicationOpenWithHandler>(application, m_environment.applications));
    };
    const auto addContributed = [&](const std::shared_ptr<OpenWithHandler>& handler) {
        const auto icon = handler->icon();
        addHandlerItem(openWithItemTitle(handler->name()),
                       icon && !icon->isNull() ? QIcon(icon->pixmap(16, 16)) : QIcon(), handler);
    };

    if (applications.defaultApplication)
        addApplicationItem(*applications.defaultApplication, true);
    for (const auto& handler : high)
        addContributed(handler);
    // The separator is asked for only if needed because the groups above may be empty, for example
    // with no default application and no contributed handler.
    MenuAdditions::addSeparatorIfNeeded(*menu);
    for (const auto& application : applications.all)
        addApplicationItem(application, false);
    MenuAdditions::addSeparatorIfNeeded(*menu);
    addHandlerItem(openWithItemTitle(m_allApplications->name()),
                   QIcon::fromTheme(QStringLiteral("applications-other")), m_allApplications);
    if (!low.empty()) {
        MenuAdditions::addSeparatorIfNeeded(*menu);
        for (const auto& handler : low)
            addContributed(handler);
    }
    return menu;
}

void OpenWithAction::showOpenWithMenu(const ActionContext& context,
                                      const std::vector<FileInfo>& infos) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    if (infos.empty() || !view)
        return;
    // The rectangle of the cursor row anchors the menu, so nothing is shown without one, even when
    // files came from src.
    const auto rect = view->currentItemRect();
    if (!rect)
        return;
    auto menu = makeOpenWithMenu(context.toWeak(), infos, true);
    // The menu is released from its unique_ptr below and popup returns while it is still open, so
    // closing it has to delete it. Keeping ownership here would destroy the menu at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* list = view->listView()) {
        // Below the row, at its left edge: in a display mode with columns the row need not start at 0.
        const QRectF row(rect->origin.x, rect->origin.y, rect->size.width, rect->size.height);
        const QPoint place = popUpPlace(*list, row, row.bottomLeft(), menu->sizeHint());
        menu.release()->popup(place);
        return;
    }
    // Without a list widget there is nothing to place the menu against, so the view pops it up
    // itself.
    view->popUpMenu(menu.release());
}

} // namespace tovra
