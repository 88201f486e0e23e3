/*
 * Turns the favorites held by the FavoritesService into a popup menu, and adds the active pane's
 * folder to them. Showing runs in stages: the service's items become entries with parsed paths and
 * icons, the entries become menu items and nested submenus, and the pane's view pops the result
 * up. The menu refers to the pane only weakly, so a choice made after the pane is gone does
 * nothing. Both actions look the service up at each use and do nothing without it.
 */
#include "Tovra/Actions/Navigation/FavoritesAction.h"

#include "Tovra/Config/PathPlaceholders.h"
#include "Tovra/Popups/SmartMenu.h"
#include "TovraApi/FileModel/FileSystem.h"
#include "TovraApi/FileModel/LocalFileSystem.h"
#include "TovraApi/Plugins/FrameworkGlobals.h"
#include "TovraApi/Plugins/GlobalContext.h"
#include "TovraApi/UI/ActionContext.h"
#include "TovraApi/UI/MenuAdditions.h"
#include "TovraApi/UI/MutableListModel.h"
#include "TovraApi/UI/NotificationMessage.h"
#include "TovraApi/UI/PaneContext.h"
#include "TovraApi/UI/PaneView.h"
#include "TovraApi/Util/Threads.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace tovra {

namespace {

std::optional<File> activeFavoritesFolder(const ActionContext& context) {
    const auto model = context.activePane ? context.activePane->model() : nullptr;
    return model ? model->folder() : std::nullopt;
}

} // namespace

QIcon FavoritesAction::fileIcon16(const Path& path) {
    const QFileInfo info(QString::fromStdString(path.rawValue()));
    // Finding the icon can read the disk, so the lookup runs inside the explicit permission for
    // file access on the main thread.
    const QIcon icon = allowFileAccessInMainThread([&] { return QFileIconProvider().icon(info); });
    return icon.isNull() ? QIcon() : QIcon(icon.pixmap(16, 16));
}

std::vector<MenuFavoriteItem> FavoritesAction::toMenuFavoriteItems(const std::vector<FavoriteItem>& items) {
    std::vector<MenuFavoriteItem> result;
    for (const auto& item : items) {
        switch (item.kind) {
        case FavoriteItem::Kind::localPath:
            // The service hands out path texts as they were written, so placeholders are expanded
            // here, each time a menu is built.
            if (const auto path = Path::parse(expandPathPlaceholders(item.namedPath.rawPath)))
                result.push_back(
                    {item.kind, item.namedPath.name.value_or(path->name()), *path, fileIcon16(*path), {}});
            break;
        case FavoriteItem::Kind::group:
            // Children are converted first, so emptiness spreads upwards: a group whose only child
            // is a group of unparsable paths is dropped too. A separator counts as a child, so a
            // group holding just a separator stays.
            if (auto children = toMenuFavoriteItems(item.items); !children.empty())
                result.push_back({item.kind, item.groupName, Path::root(), {}, std::move(children)});
            break;
        case FavoriteItem::Kind::separator:
            // A default MenuFavoriteItem is a separator.
            result.push_back({});
            break;
        }
    }
    return result;
}

void FavoritesAction::appendEntry(QMenu& menu, const MenuFavoriteItem& entry,
                                  const WeakActionContext& context) {
    switch (entry.kind) {
    case FavoriteItem::Kind::separator:
        menu.addSeparator();
        break;
    case FavoriteItem::Kind::group: {
        // The parent menu owns the submenu and deletes it along with itself.
        auto* submenu = new QMenu(&menu);
        for (const auto& child : entry.items)
            appendEntry(*submenu, child, context);
        MenuAdditions::addSubmenu(
            menu, SmartMenu::escapedTitle(QString::fromStdString(entry.name)).toStdString(), submenu);
        break;
    }
    case FavoriteItem::Kind::localPath:
        // The callback keeps its own copy of the path because the entries are gone once makeMenu()
        // returns. The pane is locked at the moment of the choice, so an open menu does not keep
        // it alive.
        MenuAdditions::addItem(menu,
                               SmartMenu::escapedTitle(QString::fromStdString(entry.name)).toStdString(),
                               entry.icon, [pane = context.activePane, path = entry.path] {
                                   if (const auto target = pane.lock())
                                       if (const auto model = target->model())
                                           model->load(localFileSystem()->get(path));
                               });
        break;
    }
}

std::unique_ptr<SmartMenu> FavoritesAction::makeMenu(const std::vector<FavoriteItem>& items,
                                                     const WeakActionContext& context) {
    const auto entries = toMenuFavoriteItems(items);
    // Null, not an empty menu, is what makes apply() show a notification instead.
    if (entries.empty())
        return nullptr;
    auto menu = std::make_unique<SmartMenu>("Favorites", 0);
    for (const auto& entry : entries)
        appendEntry(*menu, entry, context);
    MenuAdditions::addKeyEquivalents(*menu);
    return menu;
}

void FavoritesAction::apply(const ActionContext& context) const {
    const auto view = context.activePane ? context.activePane->view() : nullptr;
    const auto service = globalContext() ? globalContext()->findService<FavoritesService>() : nullptr;
    if (!view || !service)
        return;
    auto menu = makeMenu(service->items(), context.toWeak());
    if (!menu) {
        // Nothing to choose from: say so, and why when the file did not read.
        const auto problem = service->readProblem();
        view->showNotification(NotificationMessage(id() + ".message",
                                                   problem ? "No favorites: " + *problem : "No favorites.",
                                                   NotificationMessage::Duration::short_));
        return;
    }
    // Ownership passes from the unique_ptr to the menu itself, which Qt deletes when it closes.
    // Both steps belong together: without the attribute nothing here would delete the menu, and
    // without release() it would be deleted at the end of this method.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    view->popUpMenu(menu.release());
}

bool AddToFavoritesAction::isApplicable(const ActionContext& context) const {
    const auto folder = activeFavoritesFolder(context);
    return folder && folder->fileSystem()->isLocal();
}

void AddToFavoritesAction::apply(const ActionContext& context) const {
    const auto folder = activeFavoritesFolder(context);
    const auto service = globalContext() ? globalContext()->findService<FavoritesService>() : nullptr;
    // The test of isApplicable() is repeated on the folder shown now, so a direct call adds
    // nothing for a folder on another file system.
    if (!folder || !folder->fileSystem()->isLocal() || !service)
        return;
    service->addFavorite(folder->path().name(), folder->path().rawValue());
}

} // namespace tovra
