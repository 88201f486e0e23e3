/*
 * Builds a menu from the pane's history in which rows of equal name can be told apart. apply()
 * copies the history's items, makeMenu() first collects the names shared by different files and
 * then has title() decide for each row whether the name alone is enough. Both steps compare names
 * in their visible form, which must stay so, or a name found ambiguous would not be recognized
 * when its title is made.
 */
#include "Tovra/Actions/Navigation/RecentLocationsAction.h"

#include "Platform/Text/VisibleName.h"
#include "Tovra/Actions/Navigation/FavoritesAction.h"
#include "Tovra/FileSystems/FileLocation.h"
#include "Tovra/Panes/PaneHistory.h"
#include "Tovra/Panes/PaneWithHistory.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/UI/WeakActionContext.h"

#include <algorithm>

namespace tovra {

std::set<std::string> RecentLocationsAction::ambiguousNames(const std::vector<File>& files) {
    std::set<std::string> seen;
    std::set<std::string> result;
    for (auto file = files.begin(); file != files.end(); ++file) {
        // The search covers just the files before this one and returns file when none is equal, so
        // a repeated location counts once. With /a/x, /b/x, /a/x the second makes "x" ambiguous
        // and the third is skipped; /a/x twice leaves "x" unambiguous.
        if (std::find(files.begin(), file, *file) != file)
            continue;
        if (const std::string name = platform::text::visibleName(file->path().name());
            !seen.insert(name).second)
            result.insert(name);
    }
    return result;
}

std::string RecentLocationsAction::title(const File& file, const std::set<std::string>& ambiguousNames) {
    const auto& fileSystem = file.fileSystem();
    const bool atRoot = file.path() == fileSystem->root().path();
    // An archive's root goes by the archive's name.
    const auto container = atRoot ? containerFile(*fileSystem) : std::nullopt;
    const std::string name =
        platform::text::visibleName(container ? container->path().name() : file.path().name());
    // A view (a flattened tree, disk usage) says which it is: its folder may be in the list too.
    if (fileSystem->isVirtual())
        return name + " (" + fileSystem->name() + ")";
    // A root is left without a tail even if its name is ambiguous, as its path has no folders to
    // tell it apart by.
    if (!ambiguousNames.contains(name) || atRoot)
        return name;
    return name + " (" + platform::text::visibleName(file.path().renderTail(24)) + ")";
}

std::unique_ptr<SmartMenu> RecentLocationsAction::makeMenu(const std::vector<File>& files,
                                                           const WeakActionContext& context) {
    if (files.empty())
        return nullptr;
    auto menu = std::make_unique<SmartMenu>("Recent Locations", 1);
    // Needs the whole list before the first row is made, since a later file can make an earlier
    // name ambiguous.
    const auto ambiguous = ambiguousNames(files);
    for (const auto& file : files) {
        // The icon is looked up by path alone, which says nothing about the file system, so files
        // that aren't local get an empty icon.
        const QIcon icon = file.fileSystem()->isLocal() ? FavoritesAction::fileIcon16(file.path()) : QIcon();
        MenuAdditions::addItem(
            *menu, SmartMenu::escapedTitle(QString::fromStdString(title(file, ambiguous))).toStdString(),
            icon, [pane = context.activePane, file] {
                if (const auto target = pane.lock())
                    if (const auto model = target->model())
                        model->load(file);
            });
    }
    MenuAdditions::addKeyEquivalents(*menu);
    return menu;
}

void RecentLocationsAction::apply(const ActionContext& context) const {
    const auto* pane = dynamic_cast<const PaneWithHistory*>(context.activePane.get());
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    if (!pane || !view)
        return;
    const auto& items = pane->recentLocations().items();
    // The rows hold their own File copies, so the history may change while the menu is open.
    auto menu = makeMenu(std::vector<File>(items.begin(), items.end()), context.toWeak());
    if (!menu)
        return;
    // After release() no smart pointer owns the menu; this attribute has Qt delete it on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

} // namespace tovra
