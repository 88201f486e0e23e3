/*
 * Gathers the application entries of a workspace into a menu and pops it up over the active pane.
 * apply first resolves the weak pane and gives up before building anything when there is no view.
 * makeMenu then asks the environment for a workspace and turns each sorted entry into an item that
 * carries its own open-with data, which runs when the item is picked. Without a workspace the menu
 * comes back empty, not null.
 */
#include "Tovra/Actions/Open/ShowAllApplicationsOpenWithHandler.h"

#include "Tovra/Actions/Open/OpenWithMenuData.h"
#include "Tovra/Popups/ApplicationIcon.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"

#include <algorithm>

namespace tovra {

namespace {

// The part after the last slash, so "/a/b/x.desktop" gives "x.desktop"; a path without a slash is
// returned whole.
QString applicationFileName(const WorkspaceApplication& application) {
    const auto slash = application.path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? application.path
                                                             : application.path.substr(slash + 1));
}

} // namespace

std::vector<WorkspaceApplication>
ShowAllApplicationsOpenWithHandler::sortedApplications(Workspace& workspace) {
    std::vector<WorkspaceApplication> all;
    for (const auto& folder : workspace.applicationFolders()) {
        auto entries = workspace.applicationsInFolder(folder);
        all.insert(all.end(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
    }
    // Duplicates stay. Names that differ only in case compare equal, so stability keeps
    // "a.desktop" of an earlier folder ahead of "A.desktop" of a later one.
    std::stable_sort(all.begin(), all.end(), [](const auto& left, const auto& right) {
        return applicationFileName(left).compare(applicationFileName(right), Qt::CaseInsensitive) < 0;
    });
    return all;
}

std::unique_ptr<SmartMenu>
ShowAllApplicationsOpenWithHandler::makeMenu(const std::vector<FileInfo>& infos,
                                             const WeakActionContext& context) const {
    auto menu = std::make_unique<SmartMenu>(QStringLiteral("All Applications"), 0);
    const auto workspace = m_environment.workspace ? m_environment.workspace() : nullptr;
    if (!workspace)
        return menu;
    for (const auto& application : sortedApplications(*workspace)) {
        OpenWithMenuData data{
            infos, context, std::make_shared<OpenWithApplicationOpenWithHandler>(application, m_environment)};
        // The click comes after this function has returned, so the item captures data by value.
        MenuAdditions::addItem(
            *menu, SmartMenu::escapedTitle(QString::fromStdString(application.title)).toStdString(),
            applicationIcon(application.iconName), [data] { data.run(); });
    }
    return menu;
}

void ShowAllApplicationsOpenWithHandler::apply(const std::vector<FileInfo>& infos,
                                               const WeakActionContext& context) {
    const auto pane = context.activePane.lock();
    const auto view = pane ? pane->view() : nullptr;
    if (!view)
        return;
    auto menu = makeMenu(infos, context);
    // Closing deletes the menu, which is what lets the unique_ptr release it below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

} // namespace tovra
